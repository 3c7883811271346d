import { describe, expect, it } from 'vitest';
import { effectivePayout } from './roulette';

describe('payouts', () => {
  it('applies the bonus multiplier only to variants that have multipliers', () => {
    expect(effectivePayout('classic', 50)).toBe(36);
    expect(effectivePayout('lightning', 1)).toBe(30);
    expect(effectivePayout('lightning', 50)).toBe(1500);
    expect(effectivePayout('unknown', 5)).toBe(36);
  });
});
