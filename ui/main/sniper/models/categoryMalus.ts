// A confidence malus per scoring category: a category that misses at high confidence weighs less until it
// hits again.

import { log } from '../../../log';
import { CATEGORIES, type Category } from './categoryArms';

export interface MalusRecord {
  multiplier: number;
  failures: number;
  hits: number;
}

const FLOOR = 0.75;
const HIGH_CONFIDENCE = 70;

export class CategoryMalus {
  records = {} as Record<Category, MalusRecord>;

  constructor() {
    this.clear();
  }

  /** The outcome of a spin scored by `category` at SNIPER's `confidence` (percent). */
  outcome(category: Category, hit: boolean, confidence: number): void {
    const record = this.records[category];
    if (hit) {
      record.hits += 1;
      record.multiplier = Math.min(1, record.multiplier + 0.25);
      if (record.multiplier < 1) log.debug(() => `[MALUS] ${category} hit! Multiplier recovered to x${record.multiplier.toFixed(2)}`);
    } else if (confidence >= HIGH_CONFIDENCE) {
      record.failures += 1;
      record.multiplier = Math.max(FLOOR, record.multiplier * 0.93);
      log.debug(() =>
        `[MALUS] ${category} failure at ${confidence}% conf. Multiplier: x${record.multiplier.toFixed(2)} (${record.failures} failures)`,
      );
    }
  }

  multiplier(category: Category): number {
    return this.records[category].multiplier;
  }

  private clear(): void {
    for (const c of CATEGORIES) this.records[c] = { multiplier: 1, failures: 0, hits: 0 };
  }

  reset(): void {
    this.clear();
    log.info('[MALUS] Category malus reset');
  }
}
