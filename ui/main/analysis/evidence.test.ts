// The words the evidence is shown in: when a count is called significant, the plain sentence when nothing is,
// the p-values' French text around the 5 % line, and the native answer as the "Évidence" list reads it.
import { describe, expect, it } from 'vitest';
import type { BiasEvidence, NumberEvidence, SectorEvidence } from '../../native';
import { pocketCounts, pocketEvidence } from '../game/pocketEvidence';
import { formatP, isSignificant, pText } from '../game/significance';
import { sectorLine } from './bias';
import { fromNativeEvidence, fromPocketEvidence, hotLabel, noNumberSentence, percentText, toConfirmText } from './evidence';

describe('p-values in French', () => {
  it.each([
    { p: 1, text: '1,00' },
    { p: 0.48, text: '0,48' },
    { p: 0.1, text: '0,10' },
    { p: 0.012, text: '0,012' },
    // At 5 % a p is not significant and reads so; just under it never reads 0,050.
    { p: 0.05, text: '0,050' },
    { p: 0.04999, text: '0,0499' },
    { p: 0.0496, text: '0,0496' },
    { p: 0.0494, text: '0,049' },
    { p: 0.001, text: '0,001' },
    { p: 0.00099, text: '< 0,001' },
    { p: 7e-7, text: '< 0,001' },
  ])('$p reads "$text"', ({ p, text }) => {
    expect(formatP(p)).toBe(text);
  });

  it('writes an equality or a bound', () => {
    expect(pText(0.41)).toBe('p = 0,41');
    expect(pText(0.0002)).toBe('p < 0,001');
    expect(sectorLine('Secteurs : aucune zone de la roue ne sort plus que les autres', 0.076)).toBe(
      'Secteurs : aucune zone de la roue ne sort plus que les autres (Kuiper p = 0,076)',
    );
  });
});

describe('significant only when the corrected test passes', () => {
  it.each([
    { p: 0.48, significant: false, sentence: 'Aucun numéro ne se distingue du hasard : p corrigé 0,48' },
    { p: 1, significant: false, sentence: 'Aucun numéro ne se distingue du hasard : p corrigé 1,00' },
    { p: 0.05, significant: false, sentence: 'Aucun numéro ne se distingue du hasard : p corrigé 0,050' },
    { p: 0.0499, significant: true, sentence: null },
    { p: 7e-7, significant: true, sentence: null },
  ])('corrected p $p', ({ p, significant, sentence }) => {
    expect(isSignificant(p)).toBe(significant);
    expect(noNumberSentence(p)).toBe(sentence);
  });

  it.each([
    { ps: [0.61, 1], label: 'p corrigé 0,61 · non significatif' },
    { ps: [0.05, 0.3], label: 'p corrigé 0,050 · non significatif' },
    { ps: [0.009, 0.3], label: 'significatif : 17 (p corrigé 0,009) · autres non significatifs' },
    { ps: [0.009, 0.012], label: 'significatifs : 17, 5 (p corrigé ≤ 0,012)' },
    { ps: [0.0499], label: 'significatif : 17 (p corrigé 0,0499)' },
    { ps: [], label: null },
  ])('numbers called hot with corrected p $ps: "$label"', ({ ps, label }) => {
    expect(hotLabel(ps.map((correctedP, i) => ({ number: [17, 5][i], correctedP })))).toBe(label);
  });

  it.each([
    { probability: 0.9999998, text: '> 99 %', words: 'plus de 99 %' },
    { probability: 0.994, text: '99 %', words: '99 %' },
    { probability: 0.48, text: '48 %', words: '48 %' },
    { probability: 0.004, text: '< 1 %', words: 'moins de 1 %' },
  ])('a chance of $probability reads "$text"', ({ probability, text, words }) => {
    expect(percentText(probability)).toBe(text);
    expect(percentText(probability, true)).toBe(words);
  });

  it.each([
    { needed: null, spins: 300, text: "Le 17 ne sort pas plus d'une fois sur 36 : aucun avantage à confirmer" },
    { needed: 62, spins: 300, text: 'Au taux actuel du 17, les spins vus suffisent pour le confirmer (test à 5 %, puissance 80 %)' },
    { needed: 300, spins: 300, text: 'Au taux actuel du 17, les spins vus suffisent pour le confirmer (test à 5 %, puissance 80 %)' },
    { needed: 1540, spins: 300, text: /^Au taux actuel du 17, il faudrait encore 1\s240 spins pour le confirmer \(test à 5 %, puissance 80 %\)$/u },
  ])('spins to confirm: $needed needed after $spins', ({ needed, spins, text }) => {
    if (typeof text === 'string') expect(toConfirmText(17, needed, spins)).toBe(text);
    else expect(toConfirmText(17, needed, spins)).toMatch(text);
  });
});

// Figures of the native answer for 300 spins with pocket 17 at three times its share (ravoline-cli).
const number = (n: number, observed: number, holm: number, edge: number): NumberEvidence => ({
  number: n,
  observed,
  expected: 300 / 37,
  p_value: holm / 37,
  holm_p_value: holm,
  edge_probability: edge,
  posterior_mean: 0,
  credible_low: 0,
  credible_high: 0,
});
const sector = (name: string, holm: number): SectorEvidence => ({
  name,
  numbers: [],
  observed: 91,
  expected: 72.97,
  break_even: 0.25,
  p_value: 0.01,
  holm_p_value: holm,
  edge_probability: 0.97,
});
const hotPocket: BiasEvidence = {
  total_spins: 300,
  chi_square_value: 76.66,
  chi_square_p_value: 9.19e-5,
  kuiper_statistic: 0.0856,
  kuiper_p_value: 0.076,
  numbers: [number(17, 28, 7.27e-7, 0.9999999), number(25, 13, 1, 0.911), number(23, 11, 1, 0.772), number(4, 10, 1, 0.6)],
  max_count_p_value: 9.999e-5,
  max_count_p_error: 9.998e-5,
  sectors: [sector('voisins', 0.9), sector('n4', 0.4256), sector('tiers', 1), sector('n2', 0.5796)],
  spins_needed: 62,
};

describe('the "Évidence" list', () => {
  it('names the hot pocket with its corrected p, the sectors that lead and what is left to confirm', () => {
    const view = fromNativeEvidence(hotPocket)!;
    expect(view.numbers.map((r) => [r.label, r.observed, formatP(r.correctedP), r.significant, r.edge])).toEqual([
      ['17', 28, '< 0,001', true, '> 99 %'],
      ['25', 13, '1,00', false, '91 %'],
      ['23', 11, '1,00', false, '77 %'],
    ]);
    expect(view.numberSentence).toBeNull();
    expect(view.sectors.map((r) => [r.label, formatP(r.correctedP), r.significant])).toEqual([
      ['Autour du 4', '0,43', false],
      ['Autour du 2', '0,58', false],
    ]);
    expect(view.sectorSentence).toBe('Aucun secteur ne se distingue du hasard : p corrigé 0,43');
    expect(view.kuiperP).toBe(0.076);
    expect(view.leaderChance).toBe('Sur une roue équilibrée, un numéro sort 28 fois ou plus dans moins de 1 % des cas');
    expect(view.toConfirm).toBe('Au taux actuel du 17, les spins vus suffisent pour le confirmer (test à 5 %, puissance 80 %)');
  });

  it('says plainly that nothing stands out when the leader does not pass', () => {
    const fair = { ...hotPocket, numbers: [number(5, 14, 0.61, 0.93), ...hotPocket.numbers.slice(1)], max_count_p_value: 0.48 };
    const view = fromNativeEvidence(fair)!;
    expect(view.numberSentence).toBe('Aucun numéro ne se distingue du hasard : p corrigé 0,61');
    expect(view.numbers.every((r) => !r.significant)).toBe(true);
    expect(view.leaderChance).toBe('Sur une roue équilibrée, un numéro sort 14 fois ou plus dans 48 % des cas');
  });

  it('is empty without spins', () => {
    expect(fromNativeEvidence({ ...hotPocket, total_spins: 0 })).toBeNull();
    expect(fromPocketEvidence(pocketEvidence(pocketCounts([])))).toBeNull();
  });

  it("reads the page's own figures the same way when the native side is unavailable", () => {
    // 300 spins: 17 at 28, the other numbers as even as the rest allows.
    const spins = [...new Array<number>(28).fill(17), ...Array.from({ length: 272 }, (_, i) => [...Array(37).keys()].filter((n) => n !== 17)[i % 36])];
    const view = fromPocketEvidence(pocketEvidence(pocketCounts(spins)))!;
    expect(view.spins).toBe(300);
    expect(view.numbers[0]).toMatchObject({ label: '17', observed: 28, significant: true, edge: '> 99 %' });
    expect(view.numbers.slice(1).every((r) => !r.significant)).toBe(true);
    expect(view.numberSentence).toBeNull();

    const even = fromPocketEvidence(pocketEvidence(pocketCounts(Array.from({ length: 300 }, (_, i) => i % 37))))!;
    expect(even.numberSentence).toBe('Aucun numéro ne se distingue du hasard : p corrigé 1,00');
  });
});
