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

/** The entries whose method is of `family` (all when null) and whose name holds every word of `query`. */
export function findMethods<T extends { method: Method }>(entries: T[], query: string, family: Family | null): T[] {
  const words = folded(query).split(/\s+/).filter(Boolean);
  return entries.filter(({ method }) => {
    if (family !== null && methodFamily(method) !== family) return false;
    const name = folded(method.name);
    return words.every((word) => name.includes(word));
  });
}
