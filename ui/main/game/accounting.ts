// One spin turned into money: each enabled method's stake and return, the stake progression, the capital
// and the stop limits. Every sum goes through addMoney (whole cents).

import { log } from '../../log';
import { type Method, countSpin, methodNumbers } from './methods';
import { addMoney, roundMoney } from '../../money';
import { highestLevel } from './record';
import { type ScreenState, chipValue, payout, totalStakeSpent } from './state';
import { settleTrackedWinner } from '../suiveuse/suiveuse';

/** The numbers a method played on this spin, taken before the number entered the history. */
export interface SpinSnapshot {
  played: readonly number[];
  base: number[];
}

export type StopReason = 'stop-gain' | 'stop-loss';

export interface SpinResult {
  stake: number;
  returned: number;
  /** Return minus stake, in euros rounded to cents. */
  net: number;
  won: boolean;
  stop: StopReason | null;
}

/** Reasons the adaptive models may give to drop the classic progression back to x1 (null: keep going). */
export type DefensiveTest = (targetCount: number) => string | null;

const AGGRESSIVE_LEVELS = [3, 4, 6, 8, 10, 12, 15, 20, 25, 30, 40, 50];

/**
 * Level that wins back the accumulated loss (with 20 % on top) when one of the covered numbers falls, up to the
 * highest level the progression holds.
 */
export function aggressiveLevel(accumulatedLoss: number, numbersInPlay: number, chip: number): number {
  const others = Math.max(1, numbersInPlay - 1);
  if (others >= 30) return 50;
  const unitGain = Math.max(chip, (36 - others) * chip);
  const needed = Math.ceil((accumulatedLoss * 1.2) / unitGain);
  return AGGRESSIVE_LEVELS.find((level) => level >= needed) ?? Math.min(needed, highestLevel('aggressive', chip));
}

/** The classic progression stays low when many numbers are covered. */
export function classicCeiling(numbersCounted: number, martingaleMax: number): number {
  if (numbersCounted >= 13) return 2;
  if (numbersCounted >= 10) return 3;
  return martingaleMax;
}

function stakeAndReturn(state: ScreenState, method: Method, n: number, played: readonly number[], pay: number) {
  const chip = chipValue(state);
  if (method.kind === 'suiveusePro') {
    const stake = addMoney(...state.trackedNumbers.map((t) => t.chips * chip));
    const winner = state.trackedNumbers.find((t) => t.n === n);
    return { stake, returned: winner ? roundMoney(pay * chip * winner.chips) : 0 };
  }
  const m = state.martingaleLevel;
  const stake = roundMoney(played.length * chip * m);
  return { stake, returned: played.includes(n) ? roundMoney(pay * chip * m) : 0 };
}

function progress(
  state: ScreenState,
  stake: number,
  returned: number,
  won: boolean,
  autoTargets: number[],
  defensiveTest: DefensiveTest,
): void {
  if (stake <= 0) return;
  const type = state.martingaleType.toUpperCase();
  if (won && addMoney(returned, -stake) > 0) {
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
    log.info(`[MARTINGALE ${type}] ✅ Gain! +${addMoney(returned, -stake)}€ | Reset à x1`);
    return;
  }
  state.accumulatedLoss = addMoney(state.accumulatedLoss, stake);
  if (state.martingaleType === 'aggressive') {
    const inPlay = state.methods.filter((m) => m.enabled).reduce((sum, m) => sum + methodNumbers(m, state).length, 0);
    state.martingaleLevel = aggressiveLevel(state.accumulatedLoss, inPlay, chipValue(state));
    log.info(
      `[MARTINGALE ULTRA] ❌ Perte -${stake}€ | Total pertes: ${state.accumulatedLoss}€ | Niveau: x${state.martingaleLevel}`,
    );
    return;
  }
  const defensive = defensiveTest(autoTargets.length || 5);
  if (defensive !== null) {
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
    log.info(`[MARTINGALE DEFENSIVE] ⚠️ ${defensive}`);
    return;
  }
  const counted =
    autoTargets.length > 0
      ? autoTargets.length
      : state.methods.filter((m) => m.enabled).reduce((sum, m) => sum + m.fixedNumbers.length, 0);
  const max = state.limits.martingaleMax;
  const ceiling = classicCeiling(counted, max);
  state.martingaleLevel = Math.min(state.martingaleLevel + 1, ceiling);
  log.info(
    `[MARTINGALE CLASSIC] ❌ Perte | Niveau: x${state.martingaleLevel}` +
      (ceiling < max ? ` (cap x${ceiling} pour ${counted} nums)` : ''),
  );
}

/**
 * Accounts one spin that is not paused. `snapshots` holds the numbers each method played, taken before n
 * entered the history; a method enabled since then has none and is skipped. `previousLastSpun` is the number
 * before n (for the repetition log).
 */
export function accountSpin(
  state: ScreenState,
  n: number,
  snapshots: Map<Method, SpinSnapshot>,
  autoTargets: number[],
  previousLastSpun: number | null,
  defensiveTest: DefensiveTest,
): SpinResult {
  // One multiplier for the whole spin: every method that wins on it is paid the same.
  const pay = payout(state);
  const stakes: number[] = [];
  const returns: number[] = [];
  let won = false;
  let suiveuseWon = false;

  for (const method of state.methods) {
    const snapshot = snapshots.get(method);
    if (!method.enabled || !snapshot) continue;
    const { stake, returned } = stakeAndReturn(state, method, n, snapshot.played, pay);
    if (returned > 0) {
      won = true;
      state.bonusMultiplier = 1;
      const net = addMoney(returned, -stake);
      if (method.kind === 'suiveusePro') {
        suiveuseWon = true;
        log.info(`[MONEY] Gain Suiveuse Pro détecté : +${returned}€ (net: ${net}€) | Mise: ${stake}€`);
      } else {
        const repeat = state.playRepetition && n === previousLastSpun ? ' [RÉPÉTITION x36]' : '';
        log.info(
          `[MONEY] Gain réel détecté${repeat} : +${returned}€ (net: ${net}€) | Mise: ${stake}€ | Multiplicateur: x${state.martingaleLevel}`,
        );
      }
    }
    method.stakeSpent = addMoney(method.stakeSpent, stake);
    countSpin(method, n, snapshot.played, snapshot.base, state, state.gapCounters);
    stakes.push(stake);
    returns.push(returned);
  }
  if (suiveuseWon) settleTrackedWinner(state, n);

  const stake = addMoney(...stakes);
  const returned = addMoney(...returns);
  state.totalReturn = addMoney(state.totalReturn, returned);
  const overallNet = addMoney(state.totalReturn, -totalStakeSpent(state));

  const suiveuseProOn = state.methods.some((m) => m.enabled && m.kind === 'suiveusePro');
  if (!suiveuseProOn) progress(state, stake, returned, won, autoTargets, defensiveTest);

  const net = addMoney(returned, -stake);
  if (stake > 0) {
    log.debug(() =>
      won
        ? `[FIX v35.0] ✅ GAIN RÉEL COMPTABILISÉ | Numéro tombé: ${n} | Capital avant: ${state.capitalCurrent}€`
        : `[FIX v35.0] ❌ PERTE RÉELLE COMPTABILISÉE: -${stake}€ | Numéro tombé: ${n} | Capital avant: ${state.capitalCurrent}€`,
    );
  }
  state.capitalCurrent = addMoney(state.capitalCurrent, net);
  state.currentSessionProfit = addMoney(state.currentSessionProfit, net);
  state.capitalMax = Math.max(state.capitalMax, state.capitalCurrent);
  state.capitalMin = Math.min(state.capitalMin, state.capitalCurrent);
  const signed = (x: number) => (x >= 0 ? `+${x}` : `${x}`);
  log.debug(() => `[COMPTA] Capital: ${state.capitalCurrent}€ | Net Spin: ${signed(net)}€ | Session: ${signed(state.currentSessionProfit)}€`);

  let stop: StopReason | null = null;
  if (overallNet >= state.stopGain) stop = 'stop-gain';
  else if (overallNet <= state.stopLoss) stop = 'stop-loss';
  if (stop) {
    state.paused = true;
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
  }
  return { stake, returned, net, won, stop };
}
