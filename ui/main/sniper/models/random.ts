// Draws from the distributions the Thompson sampling needs, built on a uniform source handed in (the
// platform's by default) so that a test can seed it.

import type { RandomSource } from '../../game/platform';

/** A uniform draw in (0, 1]: safe under a logarithm or a root. */
function open(random: RandomSource): number {
  const u = 1 - random();
  return u > 0 && u <= 1 ? u : 1;
}

/** Standard normal draw (Box–Muller). */
function normal(random: RandomSource): number {
  return Math.sqrt(-2 * Math.log(open(random))) * Math.cos(2 * Math.PI * random());
}

/** Past this many rejections (only a broken source gets there) the draw gives the distribution's mode. */
const MAX_TRIES = 100;

/** Gamma(shape, 1) by Marsaglia–Tsang; a shape below 1 draws Gamma(shape + 1) and scales it by U^(1/shape). */
export function gamma(shape: number, random: RandomSource): number {
  if (shape < 1) return gamma(shape + 1, random) * open(random) ** (1 / shape);
  const d = shape - 1 / 3;
  const c = 1 / Math.sqrt(9 * d);
  for (let i = 0; i < MAX_TRIES; i++) {
    const x = normal(random);
    const v = (1 + c * x) ** 3;
    if (v <= 0) continue;
    const u = open(random);
    if (u < 1 - 0.0331 * x ** 4 || Math.log(u) < 0.5 * x * x + d * (1 - v + Math.log(v))) return d * v;
  }
  return d;
}

/** Beta(α, β) as X / (X + Y) with X, Y gamma draws; the mean when both draws come out 0. */
export function beta(alpha: number, betaShape: number, random: RandomSource): number {
  const x = gamma(alpha, random);
  const y = gamma(betaShape, random);
  return x + y > 0 ? x / (x + y) : alpha / (alpha + betaShape);
}
