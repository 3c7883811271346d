// Suiveuse Pro's tracked numbers: a growing list of numbers that came out, each staked with more chips the
// longer it waits. A number that falls while Suiveuse Pro plays joins the list; a tracked number that falls
// leaves it (or starts again at one chip); the "+💤" button adds the number that has waited longest, helped by
// the predictors. (Suiveuse, the plain follow method, only follows the last number: game/methods.ts.)

import { log } from '../../log';
import { POCKETS } from '../../wheel';
import type { RandomSource } from '../game/platform';
import { isPocket } from '../game/record';
import type { NativeResults } from '../predictors/nativeCache';
import type { Trackers } from '../predictors/trackers';

export interface TrackedNumber {
  n: number;
  chips: number;
  /** The tour at which it was added, or its chips last went back to one. */
  tour: number;
}

/** "+1 jeton après" choices (tours) and "Max jetons" choices. */
export const SUIVEUSE_TOURS = [3, 5, 7, 10, 15] as const;
export const SUIVEUSE_MAX_CHIPS = [3, 5, 10, 15, 20] as const;

/** The list and the game's tour it is counted against. */
export interface Tracking {
  trackedNumbers: TrackedNumber[];
  tour: number;
}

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
export function settleTrackedWinner(state: Tracking & { suiveuseKeepWinners: boolean }, n: number): void {
  if (state.suiveuseKeepWinners) resetTracked(state, n);
  else removeTracked(state, n);
}

/**
 * One more chip every "+1 jeton après" tours since a number was added (or reset), up to "Max jetons"; chips
 * never go down. Returns whether any number was raised.
 */
export function updateSuiveuseChips(state: Tracking & { suiveuseTours: number; suiveuseMaxChips: number }): boolean {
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
