import { describe, expect, it } from 'vitest';
import { FAMILIES, favoritesFirst, findMethods, methodFamily, methodsPerPage } from './methodFinder';
import { initialMethods } from './methods';

const listed = () => initialMethods().filter((m) => !['Ravoline AI', 'SNIPER', 'Suiveuse Pro'].includes(m.name)).map((method) => ({ method }));
const names = (entries: { method: { name: string } }[]) => entries.map((e) => e.method.name);

describe('the method finder', () => {
  it('puts every built-in method in a family, the series by their prefix', () => {
    const counts = new Map<string, number>();
    for (const { method } of listed()) counts.set(methodFamily(method), (counts.get(methodFamily(method)) ?? 0) + 1);
    expect(Object.fromEntries(counts)).toMatchObject({
      'Fenêtres de roue': 20,
      Colonnes: 3,
      Douzaines: 3,
      Finales: 7,
      Élite: 4,
      Secteurs: 7,
      Suiveuse: 1,
    });
    expect((counts.get('Séries PI') ?? 0) + (counts.get('Séries RN') ?? 0) + (counts.get('Séries PM') ?? 0)).toBe(100);
    expect(methodFamily({ name: 'PI-1', kind: 'fixed13', fromFirebase: true })).toBe('Méthodes cloud');
    expect([...counts.keys()].every((family) => (FAMILIES as readonly string[]).includes(family))).toBe(true);
  });

  it.each([
    ['zero', null, ['Diamant Zéro', 'Finale Zéro', 'Elite Zéro']],
    ['  DOUZ or ', null, ['Douzaine Or']],
    ['', 'Colonnes', ['Colonne Alpha', 'Colonne Beta', 'Colonne Gamma']],
    ['alpha', 'Secteurs', ['BiSector Alpha']],
    ['pi-10', null, ['PI-100']],
    ['nothing like it', null, []],
  ] as const)('%j in %s finds %j', (query, family, expected) => {
    expect(names(findMethods(listed(), query, family))).toEqual(expected);
  });
});

describe('browsing the method pages', () => {
  it('puts the favourites first, each part in the order it had', () => {
    const entries = listed().slice(0, 6);
    const favorite = new Set([entries[4].method.name, entries[1].method.name]);
    const order = names(favoritesFirst(entries, (m) => favorite.has(m.name)));
    expect(order).toEqual([1, 4, 0, 2, 3, 5].map((i) => entries[i].method.name));
    expect(names(favoritesFirst(entries, () => false))).toEqual(names(entries));
  });

  it.each([
    [400, 8],
    [520, 11],
    [800, 17],
    [2000, 20],
    [100, 8],
  ])('a window %i high shows %i cards a page', (height, cards) => {
    expect(methodsPerPage(height)).toBe(cards);
  });
});
