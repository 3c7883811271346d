// "Convergence des Signaux": the numbers the page's own trackers point to, scored so that a number named by
// several of them rises to the top.

export type SignalSource = 'SIGNATURE' | 'MARKOV' | 'SEQ';

export interface ConvergingNumber {
  number: number;
  score: number;
  sources: SignalSource[];
  /** How many trackers name it. */
  convergence: number;
}

export interface SignalInput {
  signature: { consistency: number; predictedNumbers: readonly number[] };
  /** Markov successors of the newest number, likeliest first (empty with no history). */
  successors: readonly number[];
  /** Numbers seen after the two newest numbers, most frequent first. */
  followers: readonly number[];
}

/** Signature consistency from which the tracker's numbers count, and from which they count more. */
export const SIGNATURE_USABLE = 50;
const SIGNATURE_STRONG = 70;

export function convergingSignals({ signature, successors, followers }: SignalInput): ConvergingNumber[] {
  const scores = new Map<number, { score: number; sources: SignalSource[] }>();
  const add = (n: number, points: number, source: SignalSource) => {
    const entry = scores.get(n) ?? { score: 0, sources: [] };
    entry.score += points;
    if (!entry.sources.includes(source)) entry.sources.push(source);
    scores.set(n, entry);
  };

  if (signature.consistency >= SIGNATURE_USABLE) {
    const weight = signature.consistency >= SIGNATURE_STRONG ? 3 : 2;
    const k = signature.predictedNumbers.length;
    signature.predictedNumbers.forEach((n, j) => add(n, weight * (k - j), 'SIGNATURE'));
  }
  successors.forEach((n, j) => add(n, 2 * (7 - j), 'MARKOV'));
  followers.forEach((n, j) => add(n, 3 * (3 - j), 'SEQ'));

  return [...scores]
    .map(([number, { score, sources }]) => ({ number, score, sources, convergence: sources.length }))
    .sort((a, b) => b.score - a.score);
}
