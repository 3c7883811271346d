// Suiveuse Pro: a growing list of numbers that came out, each staked with more chips the longer it waits.
// A number that falls while Suiveuse Pro plays joins the list; a tracked number that falls leaves it (or
// starts again at one chip); the "+💤" button adds the number that has waited longest, helped by the
// predictors. (Suiveuse, the plain follow method, only follows the last number: methods.ts and play.ts.)

import { log } from '../../log';
import { POCKETS } from '../../wheel';
import type { SpinEngine } from '../game/engine';
import type { TrackedNumber } from '../game/methods';
import type { NativeCacheView, NativeResults } from '../predictors/nativeCache';
import type { Clock, RandomSource } from '../game/platform';
import { isPocket } from '../game/record';
import type { Session } from '../session/session';
import type { ScreenState } from '../game/state';
import type { Trackers } from '../predictors/trackers';

/** "+1 jeton après" choices (tours) and "Max jetons" choices. */
export const SUIVEUSE_TOURS = [3, 5, 7, 10, 15] as const;
export const SUIVEUSE_MAX_CHIPS = [3, 5, 10, 15, 20] as const;
/** The chips are brought up to date this long after the first restored state. */
export const INIT_UPDATE_DELAY_MS = 50;

type Tracking = Pick<ScreenState, 'trackedNumbers' | 'tour'>;

/** Appends n with one chip at the current tour; a number already tracked stays as it is. */
export function addTracked(state: Tracking, n: number): boolean {
  if (!isPocket(n) || state.trackedNumbers.some((t) => t.n === n)) return false;
  state.trackedNumbers.push({ n, chips: 1, tour: state.tour });
  log.info(`[Suiveuse Pro] Ajouté: ${n} à tour ${state.tour} | Total: ${state.trackedNumbers.length} numéros`);
  return true;
}

export function removeTracked(state: Tracking, n: number): boolean {
  const index = state.trackedNumbers.findIndex((t) => t.n === n);
  if (index < 0) return false;
  state.trackedNumbers.splice(index, 1);
  log.info('[Suiveuse Pro] Retiré:', n, '| Restant:', state.trackedNumbers.length);
  return true;
}

/** Back to one chip, counting again from the current tour. */
export function resetTracked(state: Tracking, n: number): void {
  const tracked = state.trackedNumbers.find((t) => t.n === n);
  if (!tracked) return;
  tracked.chips = 1;
  tracked.tour = state.tour;
  log.info('[Suiveuse Pro] Reset:', n, '→ 1 jeton (gardé)');
}

/** A tracked number that won leaves the list, or with "Garder gagnants" starts again at one chip. */
export function settleTrackedWinner(state: Tracking & Pick<ScreenState, 'suiveuseKeepWinners'>, n: number): void {
  if (state.suiveuseKeepWinners) resetTracked(state, n);
  else removeTracked(state, n);
}

/**
 * One more chip every "+1 jeton après" tours since a number was added (or reset), up to "Max jetons"; chips
 * never go down. Returns whether any number was raised.
 */
export function updateSuiveuseChips(state: Tracking & Pick<ScreenState, 'suiveuseTours' | 'suiveuseMaxChips'>): boolean {
  const every = Math.max(1, state.suiveuseTours);
  const max = state.suiveuseMaxChips;
  log.debug(() => `[updateSuiveuseChips] Current tour: ${state.tour}, Config: +1 after ${every} tours, max ${max} chips`);
  let raised = false;
  for (const tracked of state.trackedNumbers) {
    const elapsed = state.tour - tracked.tour;
    const calculated = Math.min(max, 1 + Math.floor(Math.max(0, elapsed) / every));
    log.debug(() =>
      `[updateSuiveuseChips] ${tracked.n}: ajouté tour ${tracked.tour}, écoulé ${elapsed}, actuel ${tracked.chips}, calculé ${calculated}`,
    );
    if (calculated > tracked.chips) {
      tracked.chips = calculated;
      raised = true;
      log.info(`[Suiveuse Pro] ✓ UPGRADE: ${tracked.n} → ${calculated} jetons`);
    }
  }
  return raised;
}

export interface CandidateRequest {
  /** Newest first. */
  history: readonly number[];
  tracked: readonly TrackedNumber[];
  trackers: Pick<Trackers, 'signature' | 'markov' | 'sequences'>;
  results: Pick<NativeResults, 'markov' | 'signature' | 'advanced'>;
  random: RandomSource;
}

/** Points the predictors give each number on top of its gap. */
function predictorBonus({ history, trackers, results }: CandidateRequest): number[] {
  const bonus = new Array<number>(POCKETS).fill(0);
  const add = (n: number, value: number) => {
    if (isPocket(n)) bonus[n] += value;
  };
  const { advanced, signature, markov } = results;
  if (advanced && advanced.combined_confidence >= 40) {
    advanced.recommended_numbers.forEach((n, j) => add(n, 30 - 2 * j));
    for (const p of advanced.predictions) if (p.sources.length >= 2) add(p.number, 5 * p.sources.length);
  }
  if (signature && signature.consistency >= 30) {
    signature.predictions.slice(0, 5).forEach((n, j) => add(n, Math.floor(signature.consistency / 5) - j));
  } else if (trackers.signature.consistency >= 50) {
    for (const n of trackers.signature.predictedNumbers) add(n, 15);
  }
  const [x, previous] = history;
  if (markov && markov.confidence >= 30) {
    markov.predictions.slice(0, 5).forEach((p, j) => add(p.number, Math.floor(p.probability * 30) + 10 - 2 * j));
  } else if (trackers.markov.totalTransitions >= 50) {
    for (const s of trackers.markov.successors(x)) add(s.number, 15);
    if (previous !== undefined) for (const f of trackers.sequences.followers(previous, x)) add(f.number, 25);
  }
  return bonus;
}

/** The number "+💤" would add: the longest wait plus the predictors' bonus, not tracked yet (0 when all are). */
export function pickSuiveuseNumber(request: CandidateRequest): number {
  const { history, tracked, random } = request;
  if (history.length < 5) return Math.min(POCKETS - 1, Math.floor(random() * POCKETS));
  const bonus = predictorBonus(request);
  const gaps = new Array<number>(POCKETS).fill(history.length);
  let unseen = POCKETS;
  for (let i = 0; i < history.length && unseen > 0; i++) {
    if (gaps[history[i]] === history.length) {
      gaps[history[i]] = i;
      unseen -= 1;
    }
  }
  const isTracked = new Set(tracked.map((t) => t.n));
  const order = Array.from({ length: POCKETS }, (_, n) => n).sort((a, b) => gaps[b] + bonus[b] - (gaps[a] + bonus[a]));
  const pick = order.find((n) => !isTracked.has(n));
  if (pick === undefined) return 0;
  if (bonus[pick] > 0) log.debug(() => `[Suiveuse] 📊 ${pick} choisi (écart: ${gaps[pick]} + ${bonus[pick]} bonus)`);
  return pick;
}

export interface SuiveuseView {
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
  /** The screen's session, once it exists. */
  session: () => Pick<Session, 'state' | 'changed'>;
}

const isPro = (state: ScreenState) => state.methods.find((m) => m.kind === 'suiveusePro');

export function createSuiveuse({ trackers, cache, clock, random, session }: SuiveuseDeps): { engine: SpinEngine; actions: SuiveuseActions } {
  let initUpdateArmed = true;
  let memo: { history: readonly number[]; refresh: number; candidate: number } | null = null;

  function candidate(): number {
    const { state } = session();
    // Every change of the tracked list or of the history is a new history list or a bumped counter.
    if (memo?.history !== state.history || memo.refresh !== state.refreshCounter) {
      const picked = pickSuiveuseNumber({ history: state.history, tracked: state.trackedNumbers, trackers, results: cache.results, random });
      memo = { history: state.history, refresh: state.refreshCounter, candidate: picked };
    }
    return memo.candidate;
  }

  function initUpdate(): void {
    const { state, changed } = session();
    if (state.trackedNumbers.length === 0 || !isPro(state)?.enabled) return;
    log.info('[Init] Updating Suiveuse chips on load, tour:', state.tour, 'tracked:', state.trackedNumbers.length);
    if (updateSuiveuseChips(state)) changed();
  }

  const engine: SpinEngine = {
    name: 'suiveuse',
    afterOutcome({ state, n, snapshots }) {
      const pro = isPro(state);
      if (!pro?.enabled) return;
      const won = snapshots.get(pro)?.base.includes(n) ?? false;
      if (!won) addTracked(state, n);
      updateSuiveuseChips(state);
    },
    restore() {
      if (!initUpdateArmed) return;
      initUpdateArmed = false;
      clock.setTimeout(initUpdate, INIT_UPDATE_DELAY_MS);
    },
    reset(reason) {
      // Another account's game gets its own update once restored.
      if (reason === 'account') initUpdateArmed = true;
    },
    view: (): SuiveuseView => ({ candidate }),
  };

  const change = (apply: (state: ScreenState) => boolean | void) => {
    const { state, changed } = session();
    if (apply(state) !== false) changed();
  };

  const actions: SuiveuseActions = {
    addCandidate: () => change((state) => addTracked(state, candidate())),
    remove: (n) => change((state) => removeTracked(state, n)),
    clear: () =>
      change((state) => {
        state.trackedNumbers = [];
      }),
    setTours: (tours) =>
      change((state) => {
        if (!SUIVEUSE_TOURS.includes(tours as (typeof SUIVEUSE_TOURS)[number])) return false;
        state.suiveuseTours = tours;
      }),
    setMaxChips: (chips) =>
      change((state) => {
        if (!SUIVEUSE_MAX_CHIPS.includes(chips as (typeof SUIVEUSE_MAX_CHIPS)[number])) return false;
        state.suiveuseMaxChips = chips;
      }),
    setKeepWinners: (keep) =>
      change((state) => {
        state.suiveuseKeepWinners = keep;
      }),
  };

  return { engine, actions };
}
