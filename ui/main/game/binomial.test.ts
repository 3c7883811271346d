import { describe, expect, it } from 'vitest';
import { binomialLower, binomialTwoSided, binomialUpper, holmAdjust, wilsonInterval } from './binomial';
import { edgeProbability, pocketEvidence } from './pocketEvidence';

// Reference values summed term by term at 50 significant digits (mpmath), from the definitions in the comments.
const relative = (actual: number, expected: number) => Math.abs(actual - expected) / Math.max(expected, 1e-300);

describe('binomial tails', () => {
  it.each([
    // The hottest of 1,000 fair spins at 39 hits: 0.016 for that number alone.
    { k: 39, n: 1000, p: 1 / 37, upper: 0.016396919414154929 },
    { k: 24, n: 300, p: 1 / 37, upper: 3.0376261464820746e-6 },
    // Below the mean: summed from the other side and complemented.
    { k: 8, n: 300, p: 1 / 37, upper: 0.5641182908669601 },
    { k: 3000, n: 100000, p: 1 / 37, upper: 6.2683726931823857e-9 },
    { k: 2600, n: 100000, p: 1 / 37, upper: 0.97841629599283316 },
    // A mass far below what a double holds once multiplied out.
    { k: 50, n: 50, p: 1 / 37, upper: 3.8896793087360507e-79 },
    { k: 5, n: 10, p: 1 / 2, upper: 0.623046875 },
  ])('P(X ≥ $k) for Binomial($n, $p)', ({ k, n, p, upper }) => {
    expect(relative(binomialUpper(k, n, p), upper)).toBeLessThan(1e-9);
    expect(relative(binomialLower(k - 1, n, p), 1 - upper)).toBeLessThan(1e-9);
  });

  it.each([
    { k: 0, n: 10, p: 0.3, upper: 1 },
    { k: 11, n: 10, p: 0.3, upper: 0 },
    { k: 1, n: 10, p: 0, upper: 0 },
    { k: 10, n: 10, p: 1, upper: 1 },
    { k: 0, n: 0, p: 1 / 37, upper: 1 },
  ])('edges: P(X ≥ $k) for Binomial($n, $p) is $upper', ({ k, n, p, upper }) => {
    expect(binomialUpper(k, n, p)).toBe(upper);
  });
});

describe('two-sided exact test (the outcomes no more likely than the one seen)', () => {
  it.each([
    { k: 5, n: 100, size: 1, p: 0.19939986543618885 },
    { k: 0, n: 100, size: 1, p: 0.11899392094795566 },
    { k: 2, n: 60, size: 1, p: 0.67797072696424746 },
    { k: 10, n: 50, size: 12, p: 0.069318445968735608 },
    { k: 30, n: 50, size: 12, p: 0.00010162591142607259 },
    { k: 18, n: 50, size: 18, p: 0.088958862018438724 },
    { k: 330, n: 500, size: 24, p: 0.60674519089152199 },
    { k: 45, n: 500, size: 24, p: 2.3223038754059202e-151 },
  ])('$k hits in $n spins on $size numbers', ({ k, n, size, p }) => {
    expect(relative(binomialTwoSided(k, n, size / 37), p)).toBeLessThan(1e-9);
  });

  it('is 1 without spins, and at the mean', () => {
    expect(binomialTwoSided(0, 0, 0.3)).toBe(1);
    expect(binomialTwoSided(5, 10, 0.5)).toBe(1);
  });
});

describe("Wilson's 90 % interval", () => {
  it.each([
    // (p̂ + z²/2n ± z √(p̂q̂/n + z²/4n²)) / (1 + z²/n), z = 1.6449.
    { k: 10, n: 50, low: 0.12347352666093918, high: 0.3073263848108229 },
    { k: 0, n: 20, low: 0, high: 0.11915783736096448 },
    { k: 20, n: 20, low: 0.8808421626390356, high: 1 },
    { k: 1, n: 37, low: 0.006052795573242118, high: 0.1124581992337075 },
  ])('$k in $n', ({ k, n, low, high }) => {
    const interval = wilsonInterval(k, n);
    expect(interval.low).toBeCloseTo(low, 10);
    expect(interval.high).toBeCloseTo(high, 10);
  });

  it('says nothing without spins', () => {
    expect(wilsonInterval(0, 0)).toEqual({ low: 0, high: 1 });
  });
});

describe("Holm's adjustment", () => {
  it.each([
    // As statsmodels' multipletests(method="holm") answers.
    { p: [0.01, 0.04, 0.03, 0.005], holm: [0.03, 0.06, 0.06, 0.02] },
    { p: [0.5, 0.6], holm: [1, 1] },
    { p: [0.002, 0.002, 0.9], holm: [0.006, 0.006, 0.9] },
    { p: [], holm: [] },
  ])('$p', ({ p, holm }) => {
    holmAdjust(p).forEach((value, i) => expect(value).toBeCloseTo(holm[i], 12));
    expect(holmAdjust(p)).toHaveLength(holm.length);
  });
});

describe('posterior chance of an edge over a straight bet', () => {
  it.each([
    // 1 − I(1/36; c + 1, N − c + 36), the regularized incomplete beta function.
    { c: 0, total: 0, edge: 0.3627100331070723 },
    { c: 5, total: 50, edge: 0.96716434228004547 },
    { c: 39, total: 1000, edge: 0.97434448927443713 },
    { c: 24, total: 300, edge: 0.9999891571632475 },
    { c: 8, total: 300, edge: 0.41023665853321351 },
    { c: 2800, total: 100000, edge: 0.66291013382091218 },
  ])('$c of $total', ({ c, total, edge }) => {
    expect(edgeProbability(c, total)).toBeCloseTo(edge, 10);
  });

  it("agrees with each pocket's figures", () => {
    const counts = [24, ...new Array<number>(36).fill(0)].map((c, i) => (i === 0 ? c : i <= 24 ? 8 : 7));
    const total = counts.reduce((a, b) => a + b, 0);
    const [zero, one] = pocketEvidence(counts);
    expect(total).toBe(300);
    expect(zero.pValue).toBeCloseTo(3.0376261464820746e-6, 15);
    expect(zero.holmPValue).toBeCloseTo(37 * 3.0376261464820746e-6, 12);
    expect(zero.edgeProbability).toBeCloseTo(0.9999891571632475, 10);
    expect(one.pValue).toBeCloseTo(0.5641182908669601, 10);
    expect(one.holmPValue).toBe(1);
  });
});
