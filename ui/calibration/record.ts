// The calibration record: where the casino's chips, number cells and doubling button lie on the
// player's screen, and the pause between two clicks. Stored as JSON text under STORAGE_KEY.
import type { ScreenPosition } from '../stores';

export const STORAGE_KEY = 'quintar_calibration';
export const DEFAULT_CLICK_DELAY = 0.2;

// Screen coordinates in points, origin at the top left of the main display, y downwards.
export type Position = ScreenPosition;

export interface CalibrationRecord {
  chips: Record<string, Position>; // key: the chip value, "0.1" … "100"
  numbers: Record<string, Position>; // key: "0" … "36"
  doubler: Position | null;
  clickDelay: number | null; // seconds
}

export function chipKey(value: number): string {
  return String(value);
}

// "0,10€" for the small chips, "25€" for the others.
export function chipLabel(value: number): string {
  return `${value < 1 ? value.toFixed(2).replace('.', ',') : String(value)}€`;
}

export interface KeyPoint {
  number: number;
  description: string;
}

export const KEY_POINTS: readonly KeyPoint[] = [
  { number: 0, description: 'Zéro (vert)' },
  { number: 1, description: '1 - Gauche Bas' },
  { number: 3, description: '3 - Gauche Haut' },
  { number: 10, description: '10 - Quart Bas' },
  { number: 12, description: '12 - Quart Haut' },
  { number: 19, description: '19 - Milieu Bas' },
  { number: 21, description: '21 - Milieu Haut' },
  { number: 28, description: '28 - Trois-Quarts Bas' },
  { number: 30, description: '30 - Trois-Quarts Haut' },
  { number: 34, description: '34 - Droite Bas' },
  { number: 36, description: '36 - Droite Haut' },
];

export function emptyRecord(): CalibrationRecord {
  return { chips: {}, numbers: {}, doubler: null, clickDelay: DEFAULT_CLICK_DELAY };
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Reads the stored text. Anything that is not a JSON object gives the empty record; a missing
// part takes its default, and a delay of 0 or null reads back as the default delay.
export function readRecord(text: string | null): CalibrationRecord {
  if (text === null) return emptyRecord();
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return emptyRecord();
  }
  if (!isPlainObject(data)) return emptyRecord();
  return {
    chips: isPlainObject(data.chips) ? (data.chips as Record<string, Position>) : {},
    numbers: isPlainObject(data.numbers) ? (data.numbers as Record<string, Position>) : {},
    doubler: isPlainObject(data.doubler) ? (data.doubler as unknown as Position) : null,
    clickDelay: typeof data.clickDelay === 'number' && data.clickDelay !== 0 ? data.clickDelay : DEFAULT_CLICK_DELAY,
  };
}

// The stored text, fields in their documented order.
export function writeRecord(record: CalibrationRecord): string {
  const { chips, numbers, doubler, clickDelay } = record;
  return JSON.stringify({ chips, numbers, doubler, clickDelay });
}
