// One spin turned into money: each staked method's stake and return, the stake progression, the capital
// and the stop limits, and their reset when the history is cleared or a new game starts. Every sum goes
// through addMoney (whole cents).

import { addMoney, roundMoney } from '../../money';
import { log } from '../../log';
import type { ResetReason, Spin, SpinEngine, SpinResult, StakeContribution, StakeHold, StakeOutcome, StakePlan, StopReason } from './engine';
import { countPausedSpin, countSpin, methodNumbers } from './methods';
import { highestLevel } from './record';
import { contributionStake } from './stake';
import { isLossLimit } from './stakeLimits';
import { type ScreenState, chipValue, payout, totalStakeSpent } from './state';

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
 * Accounts one spin that is not paused, from `plan`: what each method staked on it (a method the game stakes
 * plays the numbers it covered before n entered the history, at the stake level as it stands). The
 * progression moves only when the game staked every method; a method an engine stakes itself is settled by
 * that engine once every method was counted.
 */
export function accountSpin(spin: Spin, plan: StakePlan): SpinResult {
  const { state, n, snapshots, staking, previousLastSpun } = spin;
  // One multiplier for the whole spin: every method that wins on it is paid the same.
  const pay = payout(state);
  const chip = chipValue(state);
  const stakes: number[] = [];
  const returns: number[] = [];
  const settling: { contribution: StakeContribution; outcome: StakeOutcome }[] = [];
  let won = false;

  for (const contribution of plan.contributions) {
    const { method, bets, progression } = contribution;
    const stake = contributionStake(contribution, state);
    const chipsOnN = bets.find((bet) => bet.n === n)?.chips ?? 0;
    const returned = chipsOnN > 0 ? roundMoney(pay * chip * chipsOnN) : 0;
    if (returned > 0) {
      won = true;
      state.bonusMultiplier = 1;
      const net = addMoney(returned, -stake);
      if (progression) {
        const repeat = state.playRepetition && n === previousLastSpun ? ' [RÉPÉTITION x36]' : '';
        log.info(
          `[MONEY] Gain réel détecté${repeat} : +${returned}€ (net: ${net}€) | Mise: ${stake}€ | Multiplicateur: x${state.martingaleLevel}`,
        );
      } else {
        log.info(`[MONEY] Gain ${method.name} détecté : +${returned}€ (net: ${net}€) | Mise: ${stake}€`);
      }
    }
    method.stakeSpent = addMoney(method.stakeSpent, stake);
    // The plan holds the methods that have a snapshot.
    countSpin(method, n, bets.map((bet) => bet.n), snapshots.get(method)!.base, state.gapCounters);
    if (!progression) settling.push({ contribution, outcome: { n, stake, returned, won: returned > 0 } });
    stakes.push(stake);
    returns.push(returned);
  }
  for (const { contribution, outcome } of settling) {
    staking.ownerOf(contribution.method)?.stake?.settle?.(contribution.method, outcome, state);
  }

  const stake = addMoney(...stakes);
  const returned = addMoney(...returns);
  state.totalReturn = addMoney(state.totalReturn, returned);
  const overallNet = addMoney(state.totalReturn, -totalStakeSpent(state));

  if (plan.contributions.every((c) => c.progression)) {
    progress(state, stake, returned, won, spin.targeting?.targets ?? [], (count) => spin.defensiveReason(count));
  }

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
  let stopHold: StakeHold | undefined;
  if (overallNet >= state.stopGain) stop = 'stop-gain';
  else if (overallNet <= state.stopLoss) stop = 'stop-loss';
  else {
    // Where even one chip a number would pass a loss limit, the game stops there, within it.
    const held = staking.plan(state).held;
    if (held && isLossLimit(held.limit)) [stop, stopHold] = ['stop-loss', held];
  }
  if (stop) {
    state.paused = true;
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
  }
  return { stake, returned, net, won, stop, ...(stopHold && { stopHold }) };
}

/** The methods' hit, miss and gap counts start over; `all` also forgets their longest gap and last hit. */
function resetMethodCounters(state: ScreenState, all: boolean): void {
  for (const method of state.methods) {
    method.hits = 0;
    method.misses = 0;
    method.stakeSpent = 0;
    method.currentGap = 0;
    method.followTarget = null;
    if (all) {
      method.maxGap = 0;
      method.lastHitTour = 0;
    }
  }
}

/**
 * The money of a cleared history (the capital stays as it is) or of a new game (the capital starts over from
 * `capitalOrigin`, set by then); another account's game comes whole from a new state.
 */
function resetAccounts(reason: ResetReason, state: ScreenState): void {
  if (reason === 'account') return;
  state.totalReturn = 0;
  state.currentSessionProfit = 0;
  state.lastReturn = 0;
  state.lastBet = 0;
  state.martingaleLevel = 1;
  state.accumulatedLoss = 0;
  if (reason === 'clear') {
    state.lastCapital = state.capitalCurrent;
    state.gapCounters = {};
    resetMethodCounters(state, false);
    return;
  }
  state.bonusMultiplier = 1;
  state.lastCapital = state.capitalOrigin;
  resetMethodCounters(state, true);
  state.capitalCurrent = state.capitalOrigin;
  state.capitalMax = state.capitalOrigin;
  state.capitalMin = state.capitalOrigin;
}

/** Stakes, returns, progression, capital and stops; while paused only the gap counters move. */
export function accountingEngine(): SpinEngine {
  return {
    name: 'accounting',
    whilePaused({ state, n, snapshots, stake }) {
      for (const [method, snapshot] of snapshots) countPausedSpin(method, n, snapshot.base, state.gapCounters);
      // A game whose first plan is already beyond what may be lost waits at the stop.
      if (!state.paused && stake.held && isLossLimit(stake.held.limit)) state.paused = true;
    },
    account(spin) {
      spin.result = accountSpin(spin, spin.stake);
    },
    reset: resetAccounts,
  };
}
