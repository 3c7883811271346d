// The table's log as a CSV file (UTF-8 with a byte-order mark, so that spreadsheets read its accents): one row
// per spin, oldest first, with its time, table, game, number and whether it was staked. The import reads the
// same file back (importText.ts).

import { BYTE_ORDER_MARK, csvText } from '../../csv';
import type { LoggedSpin } from './store';
import { tableFileName } from './tables';

export const LOG_CSV_HEADER = ['Heure', 'Table', 'Partie', 'Numéro', 'Misé'] as const;
export { BYTE_ORDER_MARK };
export const STAKED_TEXT = { true: 'oui', false: 'non' } as const;

const two = (n: number) => String(n).padStart(2, '0');

/** Local time to the second, "2025-01-15 14:03:22", as a spreadsheet reads it. */
export function formatLogTime(time: number): string {
  const d = new Date(time);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

/** The time `formatLogTime` wrote, or null for any other text. */
export function parseLogTime(text: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})$/.exec(text.trim());
  if (!m) return null;
  const [year, month, day, hours, minutes, seconds] = m.slice(1).map(Number);
  const d = new Date(year, month - 1, day, hours, minutes, seconds);
  // A date that rolled over (February 30th, 25:00) is no time that was written.
  if (d.getMonth() !== month - 1 || d.getDate() !== day || d.getHours() !== hours || d.getMinutes() !== minutes) return null;
  return d.getTime();
}

export function logCsv(spins: readonly LoggedSpin[], tableName: string): string {
  const rows = spins.map((spin) => [formatLogTime(spin.time), tableName, spin.game, String(spin.number), STAKED_TEXT[`${spin.staked}`]]);
  return csvText([LOG_CSV_HEADER, ...rows]);
}

/** "ravoline_journal_<table>_<YYYY-MM-DD>.csv" (UTC date, as the game's export). */
export function logFileName(tableName: string, now: number): string {
  return `ravoline_journal_${tableFileName(tableName)}_${new Date(now).toISOString().slice(0, 10)}.csv`;
}
