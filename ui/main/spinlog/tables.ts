// Table names and ids. The player names a table in a few words; the id, fixed at creation, names its
// documents and storage keys, so a table can be renamed without moving its log.

/** The longest table name, short enough for the header. */
export const MAX_TABLE_NAME = 24;

/** Why `name` cannot name a new table (among `taken`, compared without case or accents), or null. */
export function tableNameRefusal(name: string, taken: readonly string[]): string | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'Donnez un nom à la table';
  if (trimmed.length > MAX_TABLE_NAME) return `${MAX_TABLE_NAME} caractères au plus`;
  if (taken.some((other) => foldName(other) === foldName(trimmed))) return 'Une table porte déjà ce nom';
  return null;
}

/** Lower case without accents: "Évolution 2" and "evolution 2" are one name. */
export function foldName(name: string): string {
  return name.trim().normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

/** An id of letters and digits only (it goes into document ids and file names), unique for this player. */
export function newTableId(now: number, random: () => number): string {
  return `t${now.toString(36)}${Math.floor(random() * 36 ** 4).toString(36).padStart(4, '0')}`;
}

/** The name as a file name part: letters and digits joined by dashes ("Table 3 – Évolution" → "table-3-evolution"). */
export function tableFileName(name: string): string {
  return foldName(name).replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '') || 'table';
}
