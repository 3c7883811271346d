// Observation mode: play is paused and the screen watches how the covered numbers would have done over the
// last few spins before the player stakes again. It starts and ends only by the player's buttons (and a new
// game); it never ends by itself, but a full window of good quality is pointed out to the player.

import { log } from '../../log';

export interface Observation {
  on: boolean;
  /** Observed numbers, newest first, at most the window length. */
  window: number[];
  /** For each number of the window, whether it was covered when it fell. */
  hitFlags: boolean[];
  /** How many of the numbers in the window were covered when they fell. */
  hits: number;
}

export function initialObservation(on = false): Observation {
  return { on, window: [], hitFlags: [], hits: 0 };
}

/**
 * Adds a number seen while paused; `covered` are the numbers in play before it fell. A number leaving the
 * window takes its own hit with it: the covered numbers change from spin to spin (SNIPER re-targets after
 * every number), so the numbers covered now say nothing about the number that leaves.
 */
export function observe(observation: Observation, n: number, covered: Set<number>, length: number): void {
  const hit = covered.has(n);
  observation.window.unshift(n);
  observation.hitFlags.unshift(hit);
  if (hit) observation.hits += 1;
  while (observation.window.length > length) {
    observation.window.pop();
    if (observation.hitFlags.pop()) observation.hits = Math.max(0, observation.hits - 1);
  }
}

export type ObservationQuality = 'inactive' | 'waiting' | 'good' | 'neutral' | 'bad';

export function observationQuality(observation: Observation, coveredCount: number): ObservationQuality {
  if (!observation.on) return 'inactive';
  if (observation.window.length < 5) return 'waiting';
  const rate = observation.hits / observation.window.length;
  const coverage = coveredCount / 37;
  if (rate >= 0.8 * coverage) return 'good';
  if (rate >= 0.5 * coverage) return 'neutral';
  return 'bad';
}

export const QUALITY_LABELS: Record<Exclude<ObservationQuality, 'inactive'>, string> = {
  waiting: 'En attente',
  good: 'Bonne',
  neutral: 'Neutre',
  bad: 'Mauvaise',
};

/** What the screen shows of observation mode, or null while it is off. */
export interface ObservationStatus {
  quality: Exclude<ObservationQuality, 'inactive'>;
  label: string;
  seen: number;
  length: number;
  /** The window is full and its quality is good: the player may want to stake again. */
  readyToResume: boolean;
}

export function observationStatus(observation: Observation, coveredCount: number, length: number): ObservationStatus | null {
  const quality = observationQuality(observation, coveredCount);
  if (quality === 'inactive') return null;
  const seen = observation.window.length;
  return { quality, label: QUALITY_LABELS[quality], seen, length, readyToResume: quality === 'good' && seen >= length };
}

/** The state fields observation mode sets and clears. */
interface ObservedGame {
  observation: Observation;
  paused: boolean;
  consecutiveLosses: number;
  martingaleLevel: number;
  accumulatedLoss: number;
  capitalCurrent: number;
  lastCapital: number;
  lastReturn: number;
  lastBet: number;
}

/**
 * Play is held by a stop limit: paused, and not merely observing (observation keeps entering numbers,
 * only without stakes, so a simulation runs on through it).
 */
export function heldByLimit(state: Pick<ObservedGame, 'paused' | 'observation'>): boolean {
  return state.paused && !state.observation.on;
}

export function enterObservation(state: ObservedGame): void {
  state.paused = true;
  state.observation = initialObservation(true);
  log.info('[Ravoline] Mode observation activé - observez sans miser');
}

/** Back to staking: the progression starts over from the capital as it stands. */
export function leaveObservation(state: ObservedGame): void {
  state.observation = initialObservation();
  state.consecutiveLosses = 0;
  state.martingaleLevel = 1;
  state.accumulatedLoss = 0;
  state.paused = false;
  state.lastCapital = state.capitalCurrent;
  state.lastReturn = 0;
  state.lastBet = 0;
  log.info(`[SYNC] 🔄 Synchronisation post-pause: lastCapital=${state.lastCapital}€, lastReturn/lastBet reset`);
  log.info('[Ravoline] Mode observation désactivé - reprise des mises');
}
