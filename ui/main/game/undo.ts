// The full undo of the last spin: the game as it was before that spin (history, capital, profit, progression,
// method counters, observation, and what the engines keep of their own game) is kept from one spin to the
// next, so a mistyped number can be taken back whole. "Supprimer le dernier numéro" stays the plain removal of
// the number.

import type { SpinEngine } from './engine';
import type { ScreenState } from './state';

/** What lives beside the game rather than in it: the screen's flags and the panel's limits and edge level stay as they are. */
type Game = Omit<ScreenState, 'busy' | 'refreshCounter' | 'startDialogOpen' | 'limits' | 'edgeLevel'>;

/**
 * A copy of the game that the spin cannot reach: every container that a step changes in place is copied
 * (a deep clone of the whole state costs milliseconds; this costs microseconds).
 */
function gameOf(state: ScreenState): Game {
  const { busy: _busy, refreshCounter: _refresh, startDialogOpen: _dialog, limits: _limits, edgeLevel: _edge, ...game } = state;
  const { observation } = state;
  return {
    // The history and a method's number list are replaced, never changed in place: the copy holds the old ones.
    ...game,
    methods: state.methods.map((m) => ({ ...m })),
    gapCounters: { ...state.gapCounters },
    observation: { ...observation, window: [...observation.window], hitFlags: [...observation.hitFlags] },
  };
}

export interface UndoView {
  /** The last spin can be taken back. */
  available: boolean;
}

export interface SpinUndoEngine extends SpinEngine {
  view(): UndoView;
  /** Puts the game back as it was before the last spin; false when there is no such spin to take back. */
  undo(state: ScreenState): boolean;
}

/**
 * Registered first, so that its snapshot is taken before any other engine touches the spin. `engines` are the
 * game's engines: those with an `undoPoint` have their own game taken back with it.
 */
export function spinUndoEngine(engines: () => readonly SpinEngine[] = () => []): SpinUndoEngine {
  let before: Game | null = null;
  let putBack: (() => void)[] = [];
  /** The history the last spin left: any later change of the history (a removal, a restore) ends the undo. */
  let historyAfter: readonly number[] | null = null;
  let state: ScreenState | null = null;

  const available = () => before !== null && state !== null && state.history === historyAfter;

  return {
    name: 'undo',
    beforeSpin(spin) {
      state = spin.state;
      before = gameOf(spin.state);
      putBack = engines().flatMap((engine) => (engine.undoPoint ? [engine.undoPoint()] : []));
      historyAfter = null;
    },
    afterHistory(spin) {
      historyAfter = spin.state.history;
    },
    reset() {
      before = null;
      putBack = [];
      historyAfter = null;
    },
    view: () => ({ available: available() }),
    undo(target) {
      if (!available() || target.busy || target !== state) return false;
      Object.assign(target, before);
      for (const back of putBack) back();
      before = null;
      putBack = [];
      historyAfter = null;
      return true;
    },
  };
}
