// The newest numbers at a glance: how many of the last 12 (or 37) fell on each side of the even-money bets, in
// each dozen and column, and in each named sector of the wheel.

import { ORPHELINS, TIERS, VOISINS, ZERO_SECTOR, isRed } from '../../wheel';

export const RECENT_WINDOWS = [12, 37] as const;
export type RecentWindow = (typeof RECENT_WINDOWS)[number];

export interface RecentPart {
  /** A short label ("R", "D1", "Voi."), with its full name for the title. */
  label: string;
  name: string;
  count: number;
}

export interface RecentGroup {
  name: string;
  parts: RecentPart[];
}

export interface RecentCounts {
  window: RecentWindow;
  /** Numbers counted: the window, or the whole history while it is shorter. */
  counted: number;
  groups: RecentGroup[];
}

type Test = (n: number) => boolean;
const inSet = (numbers: readonly number[]): Test => {
  const set = new Set(numbers);
  return (n) => set.has(n);
};
const column = (c: number): Test => (n) => n > 0 && n % 3 === c % 3;
const dozen = (d: number): Test => (n) => n > (d - 1) * 12 && n <= d * 12;

const GROUPS: { name: string; parts: [label: string, name: string, test: Test][] }[] = [
  {
    name: 'Couleur',
    parts: [
      ['R', 'Rouge', (n) => isRed(n)],
      ['N', 'Noir', (n) => n > 0 && !isRed(n)],
      ['V', 'Vert (zéro)', (n) => n === 0],
    ],
  },
  {
    name: 'Parité',
    parts: [
      ['P', 'Pair', (n) => n > 0 && n % 2 === 0],
      ['I', 'Impair', (n) => n % 2 === 1],
    ],
  },
  {
    name: 'Moitié',
    parts: [
      ['1-18', 'Manque (1-18)', (n) => n >= 1 && n <= 18],
      ['19-36', 'Passe (19-36)', (n) => n >= 19],
    ],
  },
  { name: 'Douzaines', parts: [1, 2, 3].map((d) => [`D${d}`, `Douzaine ${d}`, dozen(d)]) },
  { name: 'Colonnes', parts: [1, 2, 3].map((c) => [`C${c}`, `Colonne ${c}`, column(c)]) },
  {
    name: 'Secteurs',
    parts: [
      ['Voi.', 'Voisins du zéro', inSet(VOISINS)],
      ['Tie.', 'Tiers du cylindre', inSet(TIERS)],
      ['Orp.', 'Orphelins', inSet(ORPHELINS)],
      ['Zéro', 'Jeu zéro', inSet(ZERO_SECTOR)],
    ],
  },
];

/** The counts over the newest `window` numbers of a history kept newest first. */
export function recentCounts(history: readonly number[], window: RecentWindow): RecentCounts {
  const newest = history.slice(0, window);
  return {
    window,
    counted: newest.length,
    groups: GROUPS.map(({ name, parts }) => ({
      name,
      parts: parts.map(([label, partName, test]) => ({
        label,
        name: partName,
        count: newest.reduce((sum, n) => sum + (test(n) ? 1 : 0), 0),
      })),
    })),
  };
}
