// The spin: `onNumber` takes each entered number through the game's steps in their fixed order and hands
// each step to the engines registered for it. The money and method bookkeeping are engines like the others
// (coreEngines.ts); what stays here is the order, the history and the hand-offs to the session.

import { log } from '../../log';
import type { Spin, SpinEngine, SpinSnapshot, SpinStep, SpinSteps, Staking, StopReason } from './engine';
import { type Method, methodBaseNumbers, methodNumbers } from './methods';
import { type SpinPlay, isPocket } from './record';
import { type ScreenState, historyLimit } from './state';

export interface PlayDeps {
  state: ScreenState;
  steps: SpinSteps;
  /** Every engine of `steps` (see `enginesOf`). */
  engines: readonly SpinEngine[];
  staking: Staking;
  /** A stop limit was reached on this spin. */
  stopped(reason: StopReason): void;
  /** The spin's net result, for the cloud queue (not awaited). */
  queueResult(net: number): void;
  /** The spin changed what the player sees and keeps: redraw and save. */
  changed(): void;
  /** The spin and the method statistics, for the cloud queues (not awaited). */
  queueSpin(n: number): void;
  /** Redraw only. */
  notify(): void;
}

/** The spin as it was played: what its plan staked and how it came out, or nothing staked. */
function playOf({ n, state, stake, result }: Spin): SpinPlay {
  const staked = result !== null && result.stake > 0;
  const numbers = staked ? [...new Set(stake.contributions.flatMap((c) => c.bets.map((bet) => bet.n)))].sort((a, b) => a - b) : [];
  return {
    n,
    numbers,
    stake: staked ? result.stake : 0,
    outcome: !staked ? 'observed' : result.won ? 'won' : 'lost',
    balance: state.capitalCurrent,
  };
}

function snapshotMethods(state: ScreenState): { snapshots: Map<Method, SpinSnapshot>; played: Set<number> } {
  const snapshots = new Map<Method, SpinSnapshot>();
  const played = new Set<number>();
  for (const method of state.methods) {
    if (!method.enabled) continue;
    const snapshot = { played: methodNumbers(method, state), base: [...methodBaseNumbers(method)] };
    snapshots.set(method, snapshot);
    for (const p of snapshot.played) played.add(p);
  }
  return { snapshots, played };
}

export function createPlay({ state, steps, engines, staking, stopped, queueResult, changed, queueSpin, notify }: PlayDeps) {
  /** Runs a step's hook of every engine registered for it, in their order. */
  const run = (step: Exclude<SpinStep, 'targets'>, spin: Spin) => {
    for (const engine of steps[step] ?? []) engine[step]!(spin);
  };

  function defensiveReason(targetCount: number): string | null {
    for (const engine of engines) {
      const reason = engine.defensiveReason?.(targetCount) ?? null;
      if (reason !== null) return reason;
    }
    return null;
  }

  function onNumber(n: number): void {
    if (state.busy || !isPocket(n)) return;
    state.busy = true;
    // A spin that fails before its redraw still redraws the screen (the session tells the screen once, when
    // the spin has ended, whatever the generators after it asked for).
    let drawn = false;
    try {
      const { snapshots, played } = snapshotMethods(state);
      // The plan is the one the screen showed for this spin, built before anything of the spin moves.
      const stake = staking.plan(state, snapshots);
      const previousLastSpun = state.lastSpun;
      const spin: Spin = {
        n,
        state,
        snapshots,
        played,
        previousLastSpun,
        staking,
        targeting: null,
        stake,
        result: null,
        hit: false,
        defensiveReason,
      };

      run('beforeSpin', spin);

      state.history = [n, ...state.history].slice(0, historyLimit(state));
      state.tour += 1;
      state.lastSpun = n;

      run('afterHistory', spin);
      if (state.history.length >= 3) {
        for (const engine of steps.targets ?? []) {
          spin.targeting = engine.targets!(spin);
          if (spin.targeting) break;
        }
      }

      if (state.paused || stake.held) {
        // A plan a limit held stakes nothing: the spin is observed like a paused one.
        if (stake.held) log.info(`[LIMITE] ${stake.held.text}`);
        else log.debug(() => '[onNumber] PAUSED - En mode observation');
        run('whilePaused', spin);
      } else {
        run('account', spin);
        const result = spin.result;
        if (result?.stop) stopped(result.stop);
        if (result && result.net !== 0) queueResult(result.net);
        spin.hit = spin.targeting?.virtualNumbers ? spin.targeting.virtualNumbers.includes(n) : (result?.won ?? false);
        run('afterOutcome', spin);
      }

      state.plays = [playOf(spin), ...state.plays].slice(0, historyLimit(state));
      for (const method of state.methods) if (method.kind === 'suiveuse') method.followTarget = n;
      changed();
      drawn = true;
      queueSpin(n);

      run('afterSpin', spin);
    } finally {
      state.busy = false;
      if (!drawn) notify();
    }
  }

  return { onNumber };
}
