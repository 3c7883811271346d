import { describe, expect, it } from 'vitest';
import { addMoney, formatChip, formatMoney, formatSigned } from './money';

describe('money', () => {
  it('adds in whole cents, so a thousand 0,10 € stakes make exactly 100 €', () => {
    let total = 0;
    for (let i = 0; i < 1000; i++) total = addMoney(total, 0.1);
    expect(total).toBe(100);
    expect(addMoney(0.1, 0.2)).toBe(0.3);
    expect(addMoney(87, -13, 57)).toBe(131);
  });

  it.each([
    [0, '+0,00', '0,00'],
    [44, '+44,00', '44,00'],
    [-12.5, '-12,50', '-12,50'],
    [-0.004, '+0,00', '0,00'],
  ])('shows %s as %s and %s', (amount, signed, plain) => {
    expect(formatSigned(amount)).toBe(signed);
    expect(formatMoney(amount)).toBe(plain);
  });

  it('labels chips without a trailing ",00"', () => {
    expect([0.1, 0.5, 1, 25, 100].map(formatChip)).toEqual(['0,10', '0,50', '1', '25', '100']);
  });
});
