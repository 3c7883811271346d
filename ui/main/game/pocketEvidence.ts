// How much the counts of a span of spins say about each pocket and about a few sets of pockets: each count's
// exact binomial tail on a fair wheel, Holm's adjustment across the family looked at, and for a pocket the
// posterior chance that it beats a straight bet's break-even. The same figures as the native evidence command
// (with a flat prior over the 37 chances, a pocket seen c times in N spins has the marginal Beta(c + 1,
// N − c + 36)); the page computes them itself where it needs them at once, spin by spin.

import { binomialLower, binomialUpper, holmAdjust } from './binomial';

const POCKETS = 37;
/** A straight bet returns 36 times its stake: it breaks even at a chance of 1 in 36. */
export const BREAK_EVEN = 1 / 36;

export interface PocketEvidence {
  number: number;
  observed: number;
  /** P(X ≥ observed) for X ~ Binomial(N, 1/37). */
  pValue: number;
  /** Holm's adjustment across the 37 pockets. */
  holmPValue: number;
  /** Posterior P(chance > 1/36). */
  edgeProbability: number;
}

/**
 * P(p > 1/36) for p ~ Beta(c + 1, N − c + 36). For whole a and b, the Beta(a, b) distribution function at x
 * is P(Y ≥ a) with Y ~ Binomial(a + b − 1, x), so the chance above 1/36 is P(Y ≤ c), Y ~ Binomial(N + 36, 1/36).
 */
export function edgeProbability(observed: number, total: number): number {
  return binomialLower(observed, total + POCKETS - 1, BREAK_EVEN);
}

/** Spins on each pocket; entries that are not pockets are skipped. */
export function pocketCounts(spins: readonly number[]): number[] {
  const counts = new Array<number>(POCKETS).fill(0);
  for (const n of spins) if (Number.isInteger(n) && n >= 0 && n < POCKETS) counts[n] += 1;
  return counts;
}

/** The 37 pockets' evidence, by number, from their counts. */
export function pocketEvidence(counts: readonly number[]): PocketEvidence[] {
  const total = counts.reduce((a, b) => a + b, 0);
  const pValues = counts.map((c) => binomialUpper(c, total, 1 / POCKETS));
  const holm = holmAdjust(pValues);
  return counts.map((observed, number) => ({
    number,
    observed,
    pValue: pValues[number],
    holmPValue: holm[number],
    edgeProbability: edgeProbability(observed, total),
  }));
}

/**
 * For each set of pockets, the chance that a fair wheel puts at least as many of the `total` spins in it,
 * P(X ≥ hits) with X ~ Binomial(total, size / 37), Holm-adjusted across the sets given.
 */
export function setPValues(sets: readonly { size: number; hits: number }[], total: number): { pValue: number; holmPValue: number }[] {
  const pValues = sets.map(({ size, hits }) => binomialUpper(hits, total, size / POCKETS));
  const holm = holmAdjust(pValues);
  return pValues.map((pValue, i) => ({ pValue, holmPValue: holm[i] }));
}
