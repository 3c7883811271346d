import { describe, expect, it } from 'vitest';
import { seededRandom } from '../testing/random';
import { type RecentCounts, recentCounts } from './recentCounts';

/** Newest first: the last two (5 and 10) fall out of a window of 12. */
const HISTORY = [0, 1, 2, 3, 12, 13, 19, 24, 36, 26, 32, 17, 5, 10];

const byLabel = (counts: RecentCounts) =>
  Object.fromEntries(counts.groups.flatMap((g) => g.parts.map((p) => [`${g.name} ${p.label}`, p.count])));

describe('recent spins at a glance', () => {
  it.each([
    [
      12,
      12,
      {
        'Couleur R': 6, 'Couleur N': 5, 'Couleur V': 1,
        'Parité P': 6, 'Parité I': 5,
        'Moitié 1-18': 6, 'Moitié 19-36': 5,
        'Douzaines D1': 4, 'Douzaines D2': 4, 'Douzaines D3': 3,
        'Colonnes C1': 3, 'Colonnes C2': 4, 'Colonnes C3': 4,
        'Secteurs Voi.': 7, 'Secteurs Tie.': 3, 'Secteurs Orp.': 2, 'Secteurs Zéro': 5,
      },
    ],
    [
      37,
      14,
      {
        'Couleur R': 7, 'Couleur N': 6, 'Couleur V': 1,
        'Parité P': 7, 'Parité I': 6,
        'Moitié 1-18': 8, 'Moitié 19-36': 5,
        'Douzaines D1': 6, 'Douzaines D2': 4, 'Douzaines D3': 3,
        'Colonnes C1': 4, 'Colonnes C2': 5, 'Colonnes C3': 4,
        'Secteurs Voi.': 7, 'Secteurs Tie.': 5, 'Secteurs Orp.': 2, 'Secteurs Zéro': 5,
      },
    ],
  ] as const)('over the last %i numbers (%i counted)', (window, counted, expected) => {
    const counts = recentCounts(HISTORY, window);
    expect(counts.counted).toBe(counted);
    expect(byLabel(counts)).toEqual(expected);
  });

  it('an empty history counts nothing', () => {
    expect(Object.values(byLabel(recentCounts([], 12))).every((count) => count === 0)).toBe(true);
  });

  it('every number falls on exactly one side of each split (zero apart), whatever the history', () => {
    const random = seededRandom(3);
    for (let run = 0; run < 50; run++) {
      const history = Array.from({ length: Math.floor(random() * 60) }, () => Math.floor(random() * 37));
      const counts = recentCounts(history, 37);
      const c = byLabel(counts);
      const zeros = c['Couleur V'];
      expect(zeros).toBe(counts.counted - history.slice(0, 37).filter((n) => n > 0).length);
      for (const group of ['Couleur', 'Parité', 'Moitié', 'Douzaines', 'Colonnes']) {
        const parts = counts.groups.find((g) => g.name === group)!.parts;
        const withoutZero = parts.filter((p) => p.label !== 'V').reduce((sum, p) => sum + p.count, 0);
        expect(withoutZero + zeros).toBe(counts.counted);
      }
      expect(c['Secteurs Voi.'] + c['Secteurs Tie.'] + c['Secteurs Orp.']).toBe(counts.counted);
      expect(c['Secteurs Zéro']).toBeLessThanOrEqual(c['Secteurs Voi.']);
    }
  });
});
