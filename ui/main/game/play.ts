// The spin: `onNumber` takes each entered number through the game's steps in their fixed order and hands
// each step to the engines registered for it. The money and method bookkeeping are engines like the others
// (coreEngines); what stays here is the order, the history and the hand-offs to the session.

import { log } from '../../log';
import { type SpinSnapshot, type StopReason, accountSpin } from './accounting';
import type { Spin, SpinEngine } from './engine';
import { type Method, countPausedSpin, methodBaseNumbers, methodNumbers } from './methods';
import { observationEngine } from './observation';
import { isPocket } from './record';
import { type ScreenState, historyLimit } from './state';

export interface PlayDeps {
  state: ScreenState;
  engines: readonly SpinEngine[];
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

/** Stakes, returns, progression, capital and stops; while paused only the gap counters move. */
export function accountingEngine(): SpinEngine {
  return {
    name: 'accounting',
    whilePaused({ state, n, snapshots }) {
      for (const [method, snapshot] of snapshots) countPausedSpin(method, n, snapshot.base, state.gapCounters);
    },
    account(spin) {
      const { state, n, snapshots, targeting, previousLastSpun } = spin;
      spin.result = accountSpin(state, n, snapshots, targeting?.targets ?? [], previousLastSpun, (count) =>
        spin.defensiveReason(count),
      );
    },
  };
}

/** Wins and losses in a row, counted when a method other than Suiveuse Pro was in play. */
export function outcomeRunsEngine(): SpinEngine {
  return {
    name: 'outcome-runs',
    afterOutcome({ state, hit }) {
      if (!state.methods.some((m) => m.enabled && m.kind !== 'suiveusePro')) return;
      if (hit) {
        state.consecutiveWins += 1;
        state.consecutiveLosses = 0;
      } else {
        state.consecutiveLosses += 1;
        state.consecutiveWins = 0;
      }
    },
  };
}

/** The engines every game has, in the order their steps need. */
export function coreEngines(): SpinEngine[] {
  return [observationEngine(), accountingEngine(), outcomeRunsEngine()];
}

function snapshotMethods(state: ScreenState): { snapshots: Map<Method, SpinSnapshot>; played: Set<number> } {
  const snapshots = new Map<Method, SpinSnapshot>();
  const played = new Set<number>();
  for (const method of state.methods) {
    if (!method.enabled) continue;
    const snapshot = { played: methodNumbers(method, state), base: [...methodBaseNumbers(method, state)] };
    snapshots.set(method, snapshot);
    for (const p of snapshot.played) played.add(p);
  }
  return { snapshots, played };
}

export function createPlay({ state, engines, stopped, queueResult, changed, queueSpin, notify }: PlayDeps) {
  const each = (run: (engine: SpinEngine) => void) => {
    for (const engine of engines) run(engine);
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
      const previousLastSpun = state.lastSpun;
      const spin: Spin = { n, state, snapshots, played, previousLastSpun, targeting: null, result: null, hit: false, defensiveReason };

      each((e) => e.beforeSpin?.(spin));

      state.history = [n, ...state.history].slice(0, historyLimit(state));
      state.tour += 1;
      state.lastSpun = n;

      each((e) => e.afterHistory?.(spin));
      if (state.history.length >= 3) {
        for (const engine of engines) {
          spin.targeting = engine.targets?.(spin) ?? null;
          if (spin.targeting) break;
        }
      }

      if (state.paused) {
        log.debug(() => '[onNumber] PAUSED - En mode observation');
        each((e) => e.whilePaused?.(spin));
      } else {
        each((e) => e.account?.(spin));
        const result = spin.result;
        if (result?.stop) stopped(result.stop);
        if (result && result.net !== 0) queueResult(result.net);
        spin.hit = spin.targeting?.virtualNumbers ? spin.targeting.virtualNumbers.includes(n) : (result?.won ?? false);
        each((e) => e.afterOutcome?.(spin));
      }

      for (const method of state.methods) if (method.kind === 'suiveuse') method.followTarget = n;
      changed();
      drawn = true;
      queueSpin(n);

      each((e) => e.afterSpin?.(spin));
    } finally {
      state.busy = false;
      if (!drawn) notify();
    }
  }

  return { onNumber };
}
