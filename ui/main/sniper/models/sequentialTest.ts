// Wald's sequential probability ratio test: are the numbers in play hitting like chance (H0) or with an edge
// (H1, 5 % over the fair share)? The log-likelihood ratio moves with each outcome until it crosses a bound.

export type SequentialDecision = 'edge' | 'random' | 'undecided';

const POCKETS = 37;

export class SequentialTest {
  static readonly ALPHA = 0.05;
  static readonly BETA = 0.2;
  readonly upperBound = Math.log((1 - SequentialTest.BETA) / SequentialTest.ALPHA);
  readonly lowerBound = Math.log(SequentialTest.BETA / (1 - SequentialTest.ALPHA));

  logLR = 0;
  count = 0;

  /** One outcome with w numbers in play. */
  add(hit: boolean, w: number): void {
    // With none or every pocket in play an outcome tells nothing, and the ratio would be 0/0 or x/0.
    if (!(w >= 1 && w < POCKETS)) return;
    const p0 = w / POCKETS;
    const p1 = Math.min(0.95, (w / 36) * 1.05);
    this.logLR += hit ? Math.log(p1 / p0) : Math.log((1 - p1) / (1 - p0));
    this.count += 1;
  }

  decision(): SequentialDecision {
    if (this.logLR >= this.upperBound) return 'edge';
    if (this.logLR <= this.lowerBound) return 'random';
    return 'undecided';
  }

  reset(): void {
    this.logLR = 0;
    this.count = 0;
  }
}
