// Suiveuse Pro as an engine of the spin: it keeps the tracked numbers and their chip rules (its slice of the
// saved record), stakes its method itself (the chips of each tracked number, outside the game's progression),
// settles a tracked winner, tracks every number that falls while it plays (after the outcome), takes its list
// back with the full undo, and answers the Suiveuse tab's buttons.

import { log } from '../../log';
import type { Bet, SpinEngine } from '../game/engine';
import type { Method } from '../game/methods';
import type { Clock, RandomSource } from '../game/platform';
import type { ScreenState } from '../game/state';
import type { NativeCacheView } from '../predictors/nativeCache';
import type { Trackers } from '../predictors/trackers';
import {
  SUIVEUSE_PRO_KIND,
  SUIVEUSE_PRO_METHOD,
  type SuiveuseRecord,
  defaultSuiveuseRecord,
  readSuiveuseRecord,
  writeSuiveuseRecord,
} from './record';
import {
  SUIVEUSE_MAX_CHIPS,
  SUIVEUSE_TOURS,
  type TrackedNumber,
  type Tracking,
  addTracked,
  pickSuiveuseNumber,
  removeTracked,
  settleTrackedWinner,
  updateSuiveuseChips,
} from './suiveuse';

/** The chips are brought up to date this long after the first restored state. */
export const INIT_UPDATE_DELAY_MS = 50;

export interface SuiveuseView {
  tracked: readonly TrackedNumber[];
  tours: number;
  maxChips: number;
  keepWinners: boolean;
  /** The number "+💤" adds; worked out only when asked (the tab is shown), once per change. */
  candidate(): number;
}

export interface SuiveuseActions {
  /** "+💤": tracks the candidate shown. */
  addCandidate(): void;
  /** A click on a tracked chip. */
  remove(n: number): void;
  /** "🗑". */
  clear(): void;
  setTours(tours: number): void;
  setMaxChips(chips: number): void;
  setKeepWinners(keep: boolean): void;
}

export interface SuiveuseDeps {
  trackers: Pick<Trackers, 'signature' | 'markov' | 'sequences'>;
  cache: Pick<NativeCacheView, 'results'>;
  clock: Pick<Clock, 'setTimeout'>;
  random: RandomSource;
  /** The screen's session, once it exists: its state, and the redraw and save after a change. */
  session: () => { state: ScreenState; changed(): void };
}

export interface SuiveuseEngine extends SpinEngine {
  view(): SuiveuseView;
}

const isPro = (method: Method) => method.kind === SUIVEUSE_PRO_KIND;
const proOf = (state: ScreenState) => state.methods.find(isPro);

export function createSuiveuse({ trackers, cache, clock, random, session }: SuiveuseDeps): { engine: SuiveuseEngine; actions: SuiveuseActions } {
  let pro: SuiveuseRecord = defaultSuiveuseRecord();
  let initUpdateArmed = true;
  let memo: { history: readonly number[]; refresh: number; candidate: number } | null = null;

  /** The list counted against the game's tour, with the chip rules. */
  const tracking = (state: ScreenState): Tracking & SuiveuseRecord => ({ ...pro, tour: state.tour });

  /** The method plays its tracked numbers: they are its numbers, a new list at every change. */
  function showNumbers(state: ScreenState): void {
    const method = proOf(state);
    if (method) method.fixedNumbers = pro.trackedNumbers.map((t) => t.n);
  }

  function candidate(): number {
    const { state } = session();
    // Every change of the tracked list or of the history is a new history list or a bumped counter.
    if (memo?.history !== state.history || memo.refresh !== state.refreshCounter) {
      const picked = pickSuiveuseNumber({ history: state.history, tracked: pro.trackedNumbers, trackers, results: cache.results, random });
      memo = { history: state.history, refresh: state.refreshCounter, candidate: picked };
    }
    return memo.candidate;
  }

  function initUpdate(): void {
    const { state, changed } = session();
    if (pro.trackedNumbers.length === 0 || !proOf(state)?.enabled) return;
    log.info('[Init] Updating Suiveuse chips on load, tour:', state.tour, 'tracked:', pro.trackedNumbers.length);
    if (updateSuiveuseChips(tracking(state))) changed();
  }

  const engine: SuiveuseEngine = {
    name: 'suiveuse',
    methods: [SUIVEUSE_PRO_METHOD],
    stake: {
      owns: isPro,
      bets: (): Bet[] => pro.trackedNumbers.map((t) => ({ n: t.n, chips: t.chips })),
      settle(_method, { n, won }, state) {
        if (!won) return;
        settleTrackedWinner(tracking(state), n);
        showNumbers(state);
      },
    },
    afterOutcome({ state, n, snapshots }) {
      const method = proOf(state);
      if (!method?.enabled) return;
      const won = snapshots.get(method)?.base.includes(n) ?? false;
      if (!won) addTracked(tracking(state), n);
      updateSuiveuseChips(tracking(state));
      showNumbers(state);
    },
    undoPoint() {
      const kept = pro.trackedNumbers.map((t) => ({ ...t }));
      // The game's own copy takes the method's numbers back.
      return () => {
        pro.trackedNumbers = kept;
      };
    },
    record: () => writeSuiveuseRecord(pro),
    restore(raw, state) {
      pro = readSuiveuseRecord(raw);
      showNumbers(state);
      if (!initUpdateArmed) return;
      initUpdateArmed = false;
      clock.setTimeout(initUpdate, INIT_UPDATE_DELAY_MS);
    },
    reset(reason, state) {
      if (reason === 'account') {
        pro = defaultSuiveuseRecord();
        // Another account's game gets its own update once restored.
        initUpdateArmed = true;
      } else {
        pro.trackedNumbers = [];
      }
      showNumbers(state);
    },
    view: (): SuiveuseView => ({
      tracked: pro.trackedNumbers.map((t) => ({ ...t })),
      tours: pro.suiveuseTours,
      maxChips: pro.suiveuseMaxChips,
      keepWinners: pro.suiveuseKeepWinners,
      candidate,
    }),
  };

  /** Applies a change of the tab; `false` from it means nothing changed. */
  const change = (apply: (state: ScreenState) => boolean | void) => {
    const { state, changed } = session();
    if (apply(state) === false) return;
    showNumbers(state);
    changed();
  };

  const actions: SuiveuseActions = {
    addCandidate: () => change((state) => addTracked(tracking(state), candidate())),
    remove: (n) => change((state) => removeTracked(tracking(state), n)),
    clear: () =>
      change(() => {
        pro.trackedNumbers = [];
      }),
    setTours: (tours) =>
      change(() => {
        if (!SUIVEUSE_TOURS.includes(tours as (typeof SUIVEUSE_TOURS)[number])) return false;
        pro.suiveuseTours = tours;
      }),
    setMaxChips: (chips) =>
      change(() => {
        if (!SUIVEUSE_MAX_CHIPS.includes(chips as (typeof SUIVEUSE_MAX_CHIPS)[number])) return false;
        pro.suiveuseMaxChips = chips;
      }),
    setKeepWinners: (keep) =>
      change(() => {
        pro.suiveuseKeepWinners = keep;
      }),
  };

  return { engine, actions };
}
