// The binomial distribution as the screen's evidence needs it: exact tails, the two-sided exact test,
// Wilson's score interval and Holm's adjustment of a family of p-values. Each function is written so that it
// can be held against its formula; probabilities are summed from the log of the mass, so that long spans
// (100,000 spins) neither underflow nor lose the small tails.

/** Lanczos' approximation of ln Γ(x) (g = 7, nine terms), about 15 significant digits for x > 0. */
const LANCZOS = [
  0.99999999999980993, 676.5203681218851, -1259.1392167224028, 771.32342877765313, -176.61502916214059,
  12.507343278686905, -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7,
];

export function logGamma(x: number): number {
  if (x < 0.5) return Math.log(Math.PI / Math.sin(Math.PI * x)) - logGamma(1 - x);
  const z = x - 1;
  const t = z + 7.5;
  let sum = LANCZOS[0];
  for (let i = 1; i < LANCZOS.length; i++) sum += LANCZOS[i] / (z + i);
  return 0.5 * Math.log(2 * Math.PI) + (z + 0.5) * Math.log(t) - t + Math.log(sum);
}

/** ln P(X = k) for X ~ Binomial(n, p), 0 < p < 1: ln C(n, k) + k ln p + (n − k) ln(1 − p). */
function logMass(k: number, n: number, p: number): number {
  return logGamma(n + 1) - logGamma(k + 1) - logGamma(n - k + 1) + k * Math.log(p) + (n - k) * Math.log1p(-p);
}

export function binomialMass(k: number, n: number, p: number): number {
  if (k < 0 || k > n) return 0;
  if (p <= 0) return k === 0 ? 1 : 0;
  if (p >= 1) return k === n ? 1 : 0;
  return Math.exp(logMass(k, n, p));
}

/**
 * Σ P(X = j) from j = k going away from the mean (step +1 above it, −1 below it), the mass of each next j
 * from the last by P(j + 1) / P(j) = (n − j) p / ((j + 1)(1 − p)); the terms only shrink, so the sum stops
 * when they no longer count.
 */
function tailFrom(k: number, n: number, p: number, step: 1 | -1): number {
  const odds = p / (1 - p);
  let term = Math.exp(logMass(k, n, p));
  let sum = 0;
  for (let j = k; j >= 0 && j <= n; j += step) {
    sum += term;
    if (term <= sum * 1e-17) break;
    term *= step === 1 ? ((n - j) / (j + 1)) * odds : (j / (n - j + 1)) / odds;
  }
  return sum;
}

/** P(X ≥ k) for X ~ Binomial(n, p). */
export function binomialUpper(k: number, n: number, p: number): number {
  if (k <= 0) return 1;
  if (k > n) return 0;
  if (p <= 0) return 0;
  if (p >= 1) return 1;
  // Summed on the side of the mean where the terms shrink; the other side as the complement.
  return k > n * p ? Math.min(1, tailFrom(k, n, p, 1)) : Math.max(0, 1 - tailFrom(k - 1, n, p, -1));
}

/** P(X ≤ k) for X ~ Binomial(n, p). */
export function binomialLower(k: number, n: number, p: number): number {
  if (k < 0) return 0;
  if (k >= n) return 1;
  if (p <= 0) return 1;
  if (p >= 1) return 0;
  return k < n * p ? Math.min(1, tailFrom(k, n, p, -1)) : Math.max(0, 1 - tailFrom(k + 1, n, p, 1));
}

/** Relative tolerance under which two masses count as equally likely (as scipy's binomtest takes it). */
const SAME_MASS = 1 + 1e-7;

/**
 * The two-sided exact test: the chance, on X ~ Binomial(n, p), of an outcome no more likely than k, Σ P(X = j)
 * over every j with P(X = j) ≤ P(X = k). The mass rises up to the mean and falls after it, so the outcomes
 * on the far side form one tail, found by bisection.
 */
export function binomialTwoSided(k: number, n: number, p: number): number {
  if (n === 0 || p <= 0 || p >= 1) return 1;
  const mean = n * p;
  if (k === mean) return 1;
  const limit = binomialMass(k, n, p) * SAME_MASS;
  const unlikely = (j: number) => binomialMass(j, n, p) <= limit;
  if (k < mean) {
    // The smallest j above the mean as unlikely as k (n + 1 when there is none).
    let low = Math.ceil(mean);
    let high = n + 1;
    while (low < high) {
      const mid = Math.floor((low + high) / 2);
      if (unlikely(mid)) high = mid;
      else low = mid + 1;
    }
    return Math.min(1, binomialLower(k, n, p) + binomialUpper(low, n, p));
  }
  // The largest j below the mean as unlikely as k (−1 when there is none).
  let low = -1;
  let high = Math.floor(mean);
  while (low < high) {
    const mid = Math.ceil((low + high) / 2);
    if (unlikely(mid)) low = mid;
    else high = mid - 1;
  }
  return Math.min(1, (low < 0 ? 0 : binomialLower(low, n, p)) + binomialUpper(k, n, p));
}

/** The standard normal quantile of 95 %: a two-sided 90 % interval. */
export const Z_90 = 1.6448536269514722;

/**
 * Wilson's score interval for a rate seen k times in n: (p̂ + z²/2n ± z √(p̂(1 − p̂)/n + z²/4n²)) / (1 + z²/n),
 * with p̂ = k / n. Unlike p̂ ± z √(p̂(1 − p̂)/n) it stays inside 0 to 1 and is not empty at k = 0 or k = n.
 */
export function wilsonInterval(k: number, n: number, z = Z_90): { low: number; high: number } {
  if (n === 0) return { low: 0, high: 1 };
  const rate = k / n;
  const z2 = z * z;
  const centre = rate + z2 / (2 * n);
  const half = z * Math.sqrt((rate * (1 - rate)) / n + z2 / (4 * n * n));
  const scale = 1 + z2 / n;
  return { low: Math.max(0, (centre - half) / scale), high: Math.min(1, (centre + half) / scale) };
}

/**
 * Holm's step-down adjustment of m p-values, in their own order: with p(1) ≤ … ≤ p(m), the i-th smallest
 * becomes max over j ≤ i of min(1, (m − j + 1) p(j)). A family-wise test at α rejects the adjusted values below α.
 */
export function holmAdjust(pValues: readonly number[]): number[] {
  const m = pValues.length;
  const order = pValues.map((_, i) => i).sort((a, b) => pValues[a] - pValues[b]);
  const adjusted = new Array<number>(m);
  let running = 0;
  order.forEach((index, rank) => {
    running = Math.max(running, Math.min(1, (m - rank) * pValues[index]));
    adjusted[index] = running;
  });
  return adjusted;
}
