// The calibration record: where the casino's chips, number cells and doubling button lie on the player's
// screen, and the pause between two clicks. Stored as JSON text under STORAGE_KEY; the calibration screen
// writes it, the main screen's "Miser" clicks by it, and both read it through `readRecord`.

export const STORAGE_KEY = 'quintar_calibration';
/** Seconds between two clicks when the record holds no delay (or 0). */
export const DEFAULT_CLICK_DELAY = 0.2;

/** Screen coordinates in points, origin at the top left of the main display, y downwards. */
export interface ScreenPosition {
  x: number;
  y: number;
}

export interface CalibrationRecord {
  chips: Record<string, ScreenPosition>; // key: the chip value, "0.1" … "100"
  numbers: Record<string, ScreenPosition>; // key: "0" … "36"
  doubler: ScreenPosition | null;
  clickDelay: number | null; // seconds
}

export function chipKey(value: number): string {
  return String(value);
}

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
    chips: isPlainObject(data.chips) ? (data.chips as Record<string, ScreenPosition>) : {},
    numbers: isPlainObject(data.numbers) ? (data.numbers as Record<string, ScreenPosition>) : {},
    doubler: isPlainObject(data.doubler) ? (data.doubler as unknown as ScreenPosition) : null,
    clickDelay: typeof data.clickDelay === 'number' && data.clickDelay !== 0 ? data.clickDelay : DEFAULT_CLICK_DELAY,
  };
}

// The stored text, fields in their documented order.
export function writeRecord(record: CalibrationRecord): string {
  const { chips, numbers, doubler, clickDelay } = record;
  return JSON.stringify({ chips, numbers, doubler, clickDelay });
}
