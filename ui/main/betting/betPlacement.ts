// Bet placement ("Miser"): selects the chip on the casino's layout and clicks every covered number the
// same number of times at the positions the player calibrated, with the casino's doubling button standing in
// for repeated clicks where it can. The clicks, the waits between them, the random part of each wait and the
// clock are handed in, so a whole bet placement runs in a test without a pointer or real time.

import { writable } from 'svelte/store';
import { log } from '../../log';
import type { Calibration, ScreenPosition } from '../../stores';
import type { Clock } from '../game/platform';
import { coveredNumbers } from '../game/methods';
import { CHIP_VALUES, formatMoney } from '../../money';
import { type ScreenState, chipValue } from '../game/state';

/** Seconds between two clicks when the record has no delay. */
export const DEFAULT_CLICK_DELAY = 0.3;
/** How long the outcome of a bet placement stays on the screen. */
export const MESSAGE_MS = 6000;

type Positions = Record<string, ScreenPosition>;

/** The chip's position under any of the keys its value can be written with. */
function chipPosition(chips: Positions, value: number): ScreenPosition | null {
  for (const key of [String(value), value.toFixed(2), value.toFixed(1)]) if (chips[key]) return chips[key];
  for (const [key, position] of Object.entries(chips)) if (Math.abs(Number(key) - value) < 0.001) return position;
  return null;
}

export interface ChipChoice {
  /** The chip clicked on the casino's layout. */
  value: number;
  position: ScreenPosition;
  /** Clicks of that chip that make one chip of the game's value. */
  k: number;
}

/** The game's chip, else the first smaller calibrated chip that divides it (clicked k times). */
export function chooseChip(chips: Positions, value: number): ChipChoice | null {
  const exact = chipPosition(chips, value);
  if (exact) return { value, position: exact, k: 1 };
  for (const smaller of CHIP_VALUES) {
    if (smaller >= value) break;
    const position = chipPosition(chips, smaller);
    const ratio = value / smaller;
    if (position && Math.abs(ratio - Math.round(ratio)) < 0.001) return { value: smaller, position, k: Math.round(ratio) };
  }
  return null;
}

/** Clicks per number: the stake level times k, halved after more than ten losses in a row. */
export function clicksPerNumber(level: number, k: number, consecutiveLosses: number): number {
  const clicks = level * k;
  return consecutiveLosses > 10 ? Math.max(1, Math.floor(clicks / 2)) : clicks;
}

const cents = (euros: number) => Math.round(euros * 100);

/** Scales the clicks per number down so the total stays within the limit, where one click each allows it. */
export function fitToLimit(chip: number, clicks: number, count: number, limit: number): { clicks: number; total: number } {
  const totalCents = cents(chip) * clicks * count;
  if (totalCents <= cents(limit)) return { clicks, total: totalCents / 100 };
  const fitted = Math.max(1, Math.floor((clicks * cents(limit)) / totalCents));
  return { clicks: fitted, total: (cents(chip) * fitted * count) / 100 };
}

export interface ClickSplit {
  /** Clicks on every number before the doubling. */
  initial: number;
  /** Clicks on the casino's double button, each doubling every chip on the table. */
  doublings: number;
  /** Clicks on every number after the doubling. */
  extra: number;
}

/** c clicks per number as direct clicks, doublings and the remainder. */
export function splitClicks(clicks: number, hasDoubler: boolean): ClickSplit {
  if (!hasDoubler || clicks <= 1) return { initial: clicks, doublings: 0, extra: 0 };
  let doublings = 0;
  while (2 ** (doublings + 1) <= clicks) doublings += 1;
  return { initial: 1, doublings, extra: clicks - 2 ** doublings };
}

export type BetMessage = { kind: 'error' | 'done'; text: string };

export interface BetPlacementStatus {
  placing: boolean;
  /** The outcome of the last bet placement, for a few seconds. */
  message: BetMessage | null;
}

export type BetOutcome =
  | { placed: true; numberClicks: number; doublerClicks: number }
  | { placed: false; reason: string };

export interface BetPlacementDeps {
  state: ScreenState;
  /** Clicks at a screen position (the native pointer); rejects with the error text. */
  click(position: ScreenPosition): Promise<unknown>;
  /** The shared calibration record, and a reload of it from page storage. */
  calibration: { get(): Calibration; reload(): void };
  wait(ms: number): Promise<void>;
  /** Uniform in [0, 1): the random part of the waits between number clicks. */
  random(): number;
  clock: Pick<Clock, 'setTimeout' | 'clearTimeout'>;
}

export type BetPlacement = ReturnType<typeof createBetPlacement>;

export function createBetPlacement({ state, click, calibration, wait, random, clock }: BetPlacementDeps) {
  const status = writable<BetPlacementStatus>({ placing: false, message: null });
  let placing = false;
  let messageTimer: unknown = null;

  function show(message: BetMessage | null): void {
    if (messageTimer !== null) clock.clearTimeout(messageTimer);
    messageTimer = message ? clock.setTimeout(() => show(null), MESSAGE_MS) : null;
    status.set({ placing, message });
  }

  function refuse(logLine: string, text: string): BetOutcome {
    log.warn(logLine);
    show({ kind: 'error', text });
    return { placed: false, reason: text };
  }

  /** The record with chips, read again from page storage when the shared one has none. */
  function currentCalibration(): Calibration {
    const record = calibration.get();
    if (record?.chips && Object.keys(record.chips).length > 0) return record;
    calibration.reload();
    return calibration.get();
  }

  async function clickSequence(
    chip: ScreenPosition,
    numbers: number[],
    record: Calibration,
    split: ClickSplit,
    D: number,
  ): Promise<BetOutcome> {
    const positions = record.numbers;
    const calibrated = numbers.filter((n) => {
      if (!positions[String(n)]) log.warn(`[Ravoline] ⚠️ Numéro ${n} non calibré`);
      return Boolean(positions[String(n)]);
    });
    const made = { all: 0, numbers: 0, doubler: 0 };
    // Positions are clicked on whole pixels.
    const clickAt = async (position: ScreenPosition) => {
      await click({ x: Math.round(position.x), y: Math.round(position.y) });
      made.all += 1;
    };
    /** Each calibrated number `times` times, every click followed by a jittered wait. */
    const clickNumbers = async (times: number) => {
      for (const n of calibrated) {
        for (let i = 0; i < times; i++) {
          await clickAt(positions[String(n)]);
          made.numbers += 1;
          await wait(D + random() * 0.5 * D);
        }
      }
    };
    try {
      await clickAt(chip);
      await wait(2 * D);
      await clickNumbers(split.initial);
      for (let i = 1; i <= split.doublings; i++) {
        await wait(1.5 * D);
        await clickAt(record.doubler!);
        made.doubler += 1;
        log.info(`[Ravoline] Doubler clic ${i}`);
        await wait(2 * D);
      }
      if (split.extra > 0) {
        await wait(D);
        await clickNumbers(split.extra);
      }
    } catch (error) {
      log.error('[Ravoline] ❌ Erreur mise:', error);
      show({ kind: 'error', text: `Erreur mise après ${made.all} clics : ${String(error)}` });
      return { placed: false, reason: String(error) };
    }
    log.info(`[Ravoline] ✅ Mise terminée: ${made.numbers} clics numéros + ${made.doubler} clics doubler`);
    const doublerText = made.doubler > 0 ? ` + ${made.doubler} doubler` : '';
    show({ kind: 'done', text: `✅ Mise placée : ${made.numbers} clics numéros${doublerText}` });
    return { placed: true, numberClicks: made.numbers, doublerClicks: made.doubler };
  }

  /**
   * "Miser": places the chips of the covered numbers. Every refusal is logged and shown, and leaves nothing
   * changed. This is also what an automatic betting cycle calls after its targets were refreshed.
   */
  async function placeBet(): Promise<BetOutcome> {
    log.info('[Ravoline] === DEBUT MISE ===');
    if (placing) return refuse('[Ravoline] ❌ Mise déjà en cours...', 'Mise déjà en cours');
    if (!state.methods.some((m) => m.enabled)) return refuse('[Ravoline] ❌ Aucune méthode activée.', 'Aucune méthode activée');

    const record = currentCalibration();
    if (!record?.chips || !record.numbers || Object.keys(record.chips).length === 0) {
      return refuse('[Ravoline] ❌ Calibration manquante.', 'Calibration manquante');
    }
    const numbers = [...coveredNumbers(state.methods, state)].sort((a, b) => a - b);
    if (numbers.length === 0) return refuse('[Ravoline] ❌ Aucun numéro à jouer.', 'Aucun numéro à jouer');

    const value = chipValue(state);
    const chip = chooseChip(record.chips, value);
    if (!chip) return refuse(`[Ravoline] ❌ Aucun jeton disponible pour ${value}€`, `Aucun jeton disponible pour ${formatMoney(value)} €`);
    if (chip.k > 1) log.info(`[Ravoline] ✅ Fallback: ${chip.value}€ x${chip.k} = ${value}€`);

    placing = true;
    show(null);
    try {
      const D = Math.round((record.clickDelay ?? DEFAULT_CLICK_DELAY) * 1000);

      let clicks = clicksPerNumber(state.martingaleLevel, chip.k, state.consecutiveLosses);
      if (clicks !== state.martingaleLevel * chip.k) {
        log.info(`[LIMITE] 🛡️ SÉCURITÉ 10+ PERTES: Mise divisée par 2 (${state.martingaleLevel * chip.k}x → ${clicks}x)`);
      }
      const limit = state.limits.totalStakeLimit;
      const fitted = fitToLimit(chip.value, clicks, numbers.length, limit);
      if (fitted.clicks !== clicks) {
        log.info(`[LIMITE] Mise totale réduite pour respecter le plafond de ${limit}€`);
        log.info(`[LIMITE] Multiplicateur: ${clicks}x → ${fitted.clicks}x | Total: ${fitted.total}€`);
        clicks = fitted.clicks;
      }
      // One chip on every number is the least a bet placement stakes: beyond the limit it is not placed at all.
      if (cents(fitted.total) > cents(limit)) {
        return refuse(
          `[LIMITE] ❌ Mise refusée: un jeton par numéro fait ${fitted.total}€, au-delà du plafond de ${limit}€`,
          `Mise refusée : ${formatMoney(fitted.total)} € dépasse la limite de ${formatMoney(limit)} €`,
        );
      }

      const split = splitClicks(clicks, Boolean(record.doubler));
      log.info(
        `[Ravoline] ✅ Démarrage mise: ${numbers.length} numéros, jeton ${chip.value}€ | ` +
          `${split.initial} clic(s) par numéro, ${split.doublings} doubler, ${split.extra} clic(s) après doubler`,
      );
      return await clickSequence(chip.position, numbers, record, split, D);
    } finally {
      placing = false;
      status.update((current) => ({ ...current, placing: false }));
      log.info('[Ravoline] === FIN MISE ===');
    }
  }

  return { placeBet, subscribe: status.subscribe };
}
