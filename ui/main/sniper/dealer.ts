// Whether the dealer has changed: the session learning's mean throw distance and the spread of the recent
// throws both move well away from a slowly following baseline.

import { log } from '../../log';
import { unsignedDistance } from '../../wheel';

export interface DealerBaseline {
  signature: number;
  variance: number;
}

/** Population variance of the unsigned throw distances of the 15 newest pairs. */
export function throwVariance(history: readonly number[]): number {
  const pairs = Math.min(15, history.length - 1);
  if (pairs <= 0) return 0;
  const d = Array.from({ length: pairs }, (_, i) => unsignedDistance(history[i + 1], history[i]));
  const mean = d.reduce((sum, x) => sum + x, 0) / pairs;
  return d.reduce((sum, x) => sum + (x - mean) ** 2, 0) / pairs;
}

const oneDecimal = (x: number) => x.toFixed(1);

export class DealerChangeDetector {
  baseline: DealerBaseline | null = null;
  /** The tour of the last change found (numbers entered, which go on counting once the history is full). */
  lastChangeTour = 0;

  /**
   * `averageSignature` is the session learning's mean throw distance (null with fewer than 5 distances);
   * `tour` counts the numbers entered.
   */
  detectDealerChange(history: readonly number[], tour: number, averageSignature: number | null): boolean {
    if (history.length < 20 || tour - this.lastChangeTour < 15 || averageSignature === null) return false;
    const s = averageSignature;
    const v = throwVariance(history);
    const baseline = this.baseline;
    if (!baseline) {
      this.baseline = { signature: s, variance: v };
      return false;
    }
    if (Math.abs(s - baseline.signature) >= 5 && Math.abs(v - baseline.variance) >= 6) {
      log.info(
        `[SNIPER v9.1] 🔄 Changement de croupier! Sig: ${oneDecimal(baseline.signature)} → ${oneDecimal(s)} | Var: ${oneDecimal(baseline.variance)} → ${oneDecimal(v)}`,
      );
      this.baseline = { signature: s, variance: v };
      this.lastChangeTour = tour;
      return true;
    }
    this.baseline = { signature: 0.9 * baseline.signature + 0.1 * s, variance: 0.9 * baseline.variance + 0.1 * v };
    return false;
  }

  reset(): void {
    this.baseline = null;
    this.lastChangeTour = 0;
  }
}
