// Finding one method among the hundred and fifty of the fixed-method view: a family for each, and a search
// on the names that ignores case and accents ("zero" finds "Finale Zéro").

import { WHEEL_WINDOW_NAMES } from './builtin';
import type { Method } from './methods';

export const FAMILIES = [
  'Fenêtres de roue',
  'Secteurs',
  'Colonnes',
  'Douzaines',
  'Finales',
  'Élite',
  'Séries PI',
  'Séries RN',
  'Séries PM',
  'Suiveuse',
  'Méthodes cloud',
] as const;
export type Family = (typeof FAMILIES)[number];

const BY_PREFIX: [RegExp, Family][] = [
  [/^Colonne /, 'Colonnes'],
  [/^Douzaine /, 'Douzaines'],
  [/^Finale /, 'Finales'],
  [/^Elite /, 'Élite'],
  [/^PI-\d/, 'Séries PI'],
  [/^RN-\d/, 'Séries RN'],
  [/^PM-\d/, 'Séries PM'],
];

export function methodFamily(method: Pick<Method, 'name' | 'kind' | 'fromFirebase'>): Family {
  if (method.fromFirebase) return 'Méthodes cloud';
  if (method.kind === 'suiveuse') return 'Suiveuse';
  if (WHEEL_WINDOW_NAMES.has(method.name)) return 'Fenêtres de roue';
  return BY_PREFIX.find(([prefix]) => prefix.test(method.name))?.[1] ?? 'Secteurs';
}

const folded = (text: string) => text.normalize('NFD').replace(/\p{Diacritic}/gu, '').toLowerCase().trim();

/** The method names folded once: the list is searched again on every spin, and folding is slow in the web view. */
const foldedNames = new Map<string, string>();
function foldedName(name: string): string {
  let text = foldedNames.get(name);
  if (text === undefined) foldedNames.set(name, (text = folded(name)));
  return text;
}

/** The entries whose method is of `family` (all when null) and whose name holds every word of `query`. */
export function findMethods<T extends { method: Method }>(entries: T[], query: string, family: Family | null): T[] {
  const words = folded(query).split(/\s+/).filter(Boolean);
  if (words.length === 0 && family === null) return entries;
  return entries.filter(({ method }) => {
    if (family !== null && methodFamily(method) !== family) return false;
    const name = foldedName(method.name);
    return words.every((word) => name.includes(word));
  });
}

/** The favourites first, each part in its own order (the best delta first). */
export function favoritesFirst<T extends { method: Method }>(entries: T[], isFavorite: (method: Method) => boolean): T[] {
  const pinned = entries.filter(({ method }) => isFavorite(method));
  return pinned.length === 0 ? entries : [...pinned, ...entries.filter(({ method }) => !isFavorite(method))];
}

/** Cards on a method page: more in a taller window, never fewer than eight. */
export function methodsPerPage(windowHeight: number): number {
  return Math.min(20, Math.max(8, Math.floor(windowHeight / 45)));
}
