// Observation mode: play is paused and the screen watches how the covered numbers would have done over the
// last few spins before staking again.

export interface Observation {
  on: boolean;
  /** Observed numbers, newest first, at most the window length. */
  window: number[];
  /** How many of the numbers in the window were covered when they fell. */
  hits: number;
}

export function initialObservation(): Observation {
  return { on: false, window: [], hits: 0 };
}

/** Adds a number seen while paused; `covered` are the numbers in play before it fell. */
export function observe(observation: Observation, n: number, covered: Set<number>, length: number): void {
  observation.window.unshift(n);
  if (covered.has(n)) observation.hits += 1;
  while (observation.window.length > length) {
    const dropped = observation.window.pop()!;
    if (covered.has(dropped)) observation.hits = Math.max(0, observation.hits - 1);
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
