// The engines every game has: the accounting (accounting.ts), the runs of wins and losses, and observation
// mode's window; `coreSteps` lists them under the steps they join, as a game without features plays them.

import { accountingEngine } from './accounting';
import type { SpinEngine, SpinSteps } from './engine';
import { observe } from './observation';

/** Wins and losses in a row, counted when a method the game stakes by its progression was in play. */
export function outcomeRunsEngine(): SpinEngine {
  return {
    name: 'outcome-runs',
    afterOutcome({ state, hit, staking }) {
      if (!state.methods.some((m) => m.enabled && !staking.ownerOf(m))) return;
      if (hit) {
        state.consecutiveWins += 1;
        state.consecutiveLosses = 0;
      } else {
        state.consecutiveLosses += 1;
        state.consecutiveWins = 0;
      }
    },
    reset(reason, state) {
      if (reason === 'account') return;
      state.consecutiveWins = 0;
      state.consecutiveLosses = 0;
    },
  };
}

/** Watches the covered numbers while play is paused, when observation mode is on. */
export function observationEngine(): SpinEngine {
  return {
    name: 'observation',
    whilePaused({ state, n, played }) {
      if (state.observation.on) observe(state.observation, n, played, state.limits.observationSpins);
    },
  };
}

export interface CoreEngines {
  accounting: SpinEngine;
  outcomeRuns: SpinEngine;
  observation: SpinEngine;
}

export function coreEngines(): CoreEngines {
  return { accounting: accountingEngine(), outcomeRuns: outcomeRunsEngine(), observation: observationEngine() };
}

/** The core engines under their steps: while paused observation watches before the gap counters move. */
export function coreSteps({ accounting, outcomeRuns, observation }: CoreEngines = coreEngines()): SpinSteps {
  return { whilePaused: [observation, accounting], account: [accounting], afterOutcome: [outcomeRuns] };
}
