import { describe, expect, it } from 'vitest';
import { addMoney, formatChip, formatMoney, formatSigned, parseAmount } from './money';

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

describe('parseAmount', () => {
  const invalid = 'Montant invalide : un nombre à deux décimales au plus (par exemple 100 ou 12,50).';
  const notPositive = 'Le montant doit être supérieur à 0 €.';
  const tooLarge = 'Le montant ne peut pas dépasser 1 000 000 €.';
  it.each([
    ['100', { value: 100 }],
    [' 12,5 ', { value: 12.5 }],
    ['0.01', { value: 0.01 }],
    ['1 000 000', { value: 1_000_000 }],
    ['+250,75', { value: 250.75 }],
    ['0', { error: notPositive }],
    ['0,00', { error: notPositive }],
    ['-50', { error: notPositive }],
    ['1000000,01', { error: tooLarge }],
    ['99999999999999999999', { error: tooLarge }],
    ['abc', { error: invalid }],
    ['', { error: invalid }],
    ['1e12', { error: invalid }],
    ['12,345', { error: invalid }],
    ['Infinity', { error: invalid }],
    ['0x10', { error: invalid }],
    ['10,', { error: invalid }],
  ])('a positive amount from %j', (text, expected) => {
    expect(parseAmount(text)).toEqual(expected);
  });

  it.each([
    ['-100', { value: -100 }],
    ['−20,50', { value: -20.5 }],
    ['100', { error: 'Le montant doit être négatif (par exemple -100).' }],
    ['-0', { error: 'Le montant doit être négatif (par exemple -100).' }],
    ['-1000001', { error: 'La perte ne peut pas dépasser 1 000 000 €.' }],
    ['-1e3', { error: 'Montant invalide : un nombre à deux décimales au plus (par exemple -100).' }],
  ])('a loss limit from %j', (text, expected) => {
    expect(parseAmount(text, -1)).toEqual(expected);
  });
});
