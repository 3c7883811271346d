import { describe, expect, it } from 'vitest';
import { aggressiveLevel } from './accounting';
import { MONEY_LIMIT, fromRecord } from './record';

describe('a stored stake level', () => {
  // chipIndex 0 is 0,10 €, 3 is 1 €, 7 is 100 €.
  it.each([
    ['classic', 3, 1, 1],
    ['classic', 3, 15, 15],
    ['classic', 3, 16, 15],
    ['classic', 0, 1e15, 15],
    ['classic', 7, Number.MAX_SAFE_INTEGER, 15],
    ['aggressive', 3, 74, 74],
    ['aggressive', 0, 1e15, 270_270_270],
    ['aggressive', 3, 1e15, 27_027_027],
    ['aggressive', 7, 1e15, 270_270],
    ['classic', 3, 0, 1],
    ['classic', 3, -4, 1],
    ['aggressive', 3, 2.5, 1],
    ['classic', 3, '6', 1],
    ['classic', 3, null, 1],
  ])('%s at chip %i: %s reads as %i', (martingaleType, chipIndex, martingaleLevel, read) => {
    expect(fromRecord({ martingaleType, chipIndex, martingaleLevel }).martingaleLevel).toBe(read);
  });

  it('stakes a whole table at no more than any amount a game holds, whatever the chip', () => {
    const chips = [0.1, 0.2, 0.5, 1, 2, 5, 25, 100];
    for (const [chipIndex, chip] of chips.entries()) {
      const { martingaleLevel } = fromRecord({ martingaleType: 'aggressive', chipIndex, martingaleLevel: 1e15 });
      expect(37 * chip * martingaleLevel).toBeLessThanOrEqual(MONEY_LIMIT);
    }
  });

  it('keeps every level the aggressive progression reaches, up to losses of the largest amount a game holds', () => {
    for (const loss of [13, 819, 1469, 1e6, 1e9]) {
      for (const [chipIndex, chip] of [[0, 0.1], [3, 1], [7, 100]]) {
        const reached = aggressiveLevel(loss * chip, 13, chip);
        expect(fromRecord({ martingaleType: 'aggressive', chipIndex, martingaleLevel: reached }).martingaleLevel).toBe(reached);
      }
    }
  });
});
