// Bet placement ("Miser"): selects the chip on the casino's layout and clicks every number of the next spin's
// stake plan as many times as the plan puts chips on it, at the positions the player calibrated, with the
// casino's doubling button standing in for repeated clicks where every number takes as many. The clicks, the waits between them, the random part of each wait and the
// clock are handed in, so a whole bet placement runs in a test without a pointer or real time.

import { writable } from 'svelte/store';
import { log } from '../../log';
import { type CalibrationRecord, DEFAULT_CLICK_DELAY, type ScreenPosition } from '../../calibrationRecord';
import type { Clock } from '../game/platform';
import type { StakePlan } from '../game/engine';
import { nextStake } from '../game/stake';
import { CHIP_VALUES, formatMoney } from '../../money';
import { type ScreenState, chipValue } from '../game/state';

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
  calibration: { get(): CalibrationRecord; reload(): void };
  wait(ms: number): Promise<void>;
  /** Uniform in [0, 1): the random part of the waits between number clicks. */
  random(): number;
  clock: Pick<Clock, 'setTimeout' | 'clearTimeout'>;
  /** The stake plan of the next spin, within the money limits: what a bet placement puts on the table. */
  plan(): StakePlan;
}

export type BetPlacement = ReturnType<typeof createBetPlacement>;

export function createBetPlacement({ state, click, calibration, wait, random, clock, plan }: BetPlacementDeps) {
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
  function currentCalibration(): CalibrationRecord {
    const record = calibration.get();
    if (record?.chips && Object.keys(record.chips).length > 0) return record;
    calibration.reload();
    return calibration.get();
  }

  async function clickSequence(
    chip: ScreenPosition,
    clicks: ReadonlyMap<number, number>,
    record: CalibrationRecord,
    split: ClickSplit | null,
    D: number,
  ): Promise<BetOutcome> {
    const positions = record.numbers;
    const calibrated = [...clicks.keys()].filter((n) => {
      if (!positions[String(n)]) log.warn(`[Ravoline] ⚠️ Numéro ${n} non calibré`);
      return Boolean(positions[String(n)]);
    });
    const made = { all: 0, numbers: 0, doubler: 0 };
    // Positions are clicked on whole pixels.
    const clickAt = async (position: ScreenPosition) => {
      await click({ x: Math.round(position.x), y: Math.round(position.y) });
      made.all += 1;
    };
    /** Each calibrated number its `times`, every click followed by a jittered wait. */
    const clickNumbers = async (times: (n: number) => number) => {
      for (const n of calibrated) {
        for (let i = 0; i < times(n); i++) {
          await clickAt(positions[String(n)]);
          made.numbers += 1;
          await wait(D + random() * 0.5 * D);
        }
      }
    };
    try {
      await clickAt(chip);
      await wait(2 * D);
      if (!split) await clickNumbers((n) => clicks.get(n)!);
      else await clickNumbers(() => split.initial);
      for (let i = 1; i <= (split?.doublings ?? 0); i++) {
        await wait(1.5 * D);
        await clickAt(record.doubler!);
        made.doubler += 1;
        log.info(`[Ravoline] Doubler clic ${i}`);
        await wait(2 * D);
      }
      if (split && split.extra > 0) {
        await wait(D);
        await clickNumbers(() => split.extra);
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
   * "Miser": places the chips of the next spin's stake plan, number by number. Every refusal is logged and shown, and leaves nothing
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
    const next = nextStake(plan(), state);
    if (next.observed) return refuse(`[Ravoline] ❌ Mise refusée: ${next.observed}`, `Mise refusée : ${next.observed}`);
    if (next.total === 0) return refuse('[Ravoline] ❌ Aucun numéro à jouer.', 'Aucun numéro à jouer');

    const value = chipValue(state);
    const chip = chooseChip(record.chips, value);
    if (!chip) return refuse(`[Ravoline] ❌ Aucun jeton disponible pour ${value}€`, `Aucun jeton disponible pour ${formatMoney(value)} €`);
    if (chip.k > 1) log.info(`[Ravoline] ✅ Fallback: ${chip.value}€ x${chip.k} = ${value}€`);

    placing = true;
    show(null);
    try {
      const D = Math.round((record.clickDelay ?? DEFAULT_CLICK_DELAY) * 1000);
      // Every number gets the plan's chips: k clicks of the chip used make one chip of the game's value.
      const clicks = new Map<number, number>();
      next.chips.forEach((chips, n) => chips > 0 && clicks.set(n, chips * chip.k));
      const counts = new Set(clicks.values());
      // The doubler doubles every chip on the table: it stands in for clicks only when every number takes as many.
      const split = counts.size === 1 ? splitClicks([...counts][0], Boolean(record.doubler)) : null;
      log.info(
        `[Ravoline] ✅ Démarrage mise: ${clicks.size} numéros, jeton ${chip.value}€, total ${next.total}€ | ` +
          (split
            ? `${split.initial} clic(s) par numéro, ${split.doublings} doubler, ${split.extra} clic(s) après doubler`
            : 'clics par numéro selon la mise de chacun'),
      );
      return await clickSequence(chip.position, clicks, record, split, D);
    } finally {
      placing = false;
      status.update((current) => ({ ...current, placing: false }));
      log.info('[Ravoline] === FIN MISE ===');
    }
  }

  return { placeBet, subscribe: status.subscribe };
}
