// Bayesian model of the hit rate of the numbers in play: a Beta(α, β) posterior over the outcomes, held
// against the rate chance gives the same coverage (c / 37).

const POCKETS = 37;
const START_EXPECTED = 0.189;
/** The coverage assumed by the posterior rate while none has been set. */
const UNSET_EXPECTED = 5 / POCKETS;

/** Abramowitz–Stegun 7.1.26 (absolute error below 1.5e-7). */
export function erf(x: number): number {
  const sign = x < 0 ? -1 : 1;
  const a = Math.abs(x);
  const t = 1 / (1 + 0.3275911 * a);
  const poly = ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t;
  return sign * (1 - poly * Math.exp(-a * a));
}

/** Standard normal distribution function. */
export function normalCdf(z: number): number {
  return 0.5 * (1 + Math.sign(z) * erf(Math.abs(z) / Math.SQRT2));
}

export class HitRateModel {
  alpha = 2;
  beta = 2;
  /** The rate chance gives the numbers in play, null until a coverage is set. */
  private coverageRate: number | null = null;

  get expected(): number {
    return this.coverageRate ?? START_EXPECTED;
  }

  /** c numbers are in play. */
  setCoverage(c: number): void {
    if (!Number.isFinite(c)) return;
    this.coverageRate = Math.min(POCKETS, Math.max(0, c)) / POCKETS;
  }

  update(hit: boolean): void {
    if (hit) this.alpha += 1;
    else this.beta += 1;
  }

  /** α + β: the prior's 4 plus one per outcome (SNIPER's warm-up reads it). */
  get observations(): number {
    return this.alpha + this.beta;
  }

  observedRate(): number {
    return this.alpha / (this.alpha + this.beta);
  }

  private sd(): number {
    const w = this.alpha + this.beta;
    return Math.sqrt((this.alpha * this.beta) / (w * w * (w + 1)));
  }

  /** Probability that the true rate beats chance. */
  edgeProbability(): number {
    const p = this.observedRate();
    const sd = this.sd();
    if (sd === 0) return p > this.expected ? 1 : 0;
    return normalCdf((p - this.expected) / sd);
  }

  /** Stake multiplier from the edge probability. */
  kellyMultiplier(): number {
    const p = this.edgeProbability();
    if (p < 0.1) return 0;
    if (p < 0.2) return 0.3;
    if (p < 0.4) return 0.5;
    if (p < 0.6) return 0.75;
    if (p < 0.8) return 1;
    return 1.25;
  }

  lowerBound90(): number {
    return this.observedRate() - 1.28 * this.sd();
  }

  credibleIntervalWidth(): number {
    return 2 * 1.645 * this.sd();
  }

  /** Expected hit rate when n numbers are played, trusting the observed rate more as outcomes accumulate. */
  posteriorHitRate(n: number): number {
    const w = this.alpha + this.beta;
    const m = this.alpha / w;
    const g = Math.min(1, w / 100);
    const k = Math.max(1, Math.round((this.coverageRate ?? UNSET_EXPECTED) * POCKETS));
    const scaled = Math.min(0.95, (m * n) / k);
    return g * scaled + (1 - g) * (n / POCKETS);
  }

  /** Keeps a share f of what was learnt beyond the prior. */
  softReset(f: number): void {
    this.alpha = 2 + (this.alpha - 2) * f;
    this.beta = 2 + (this.beta - 2) * f;
  }

  reset(): void {
    this.alpha = 2;
    this.beta = 2;
  }
}
