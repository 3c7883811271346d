// Reading a history recorded elsewhere: numbers separated by commas, semicolons, spaces or lines, in the order
// the player says; or one of Ravoline's own CSV files (the table's log, oldest first, with its times, games and
// stakes; the game's export, newest first), recognised by their header. Every value is checked; what is wrong
// is reported by line, and what real recorded data never looks like is a warning. Nothing here imports: the
// player confirms first.

import { BYTE_ORDER_MARK, LOG_CSV_HEADER, STAKED_TEXT, parseLogTime } from './csv';
import { foldName } from './tables';

export type ImportOrder = 'oldest-first' | 'newest-first';
export type ImportFormat = 'numbers' | 'log' | 'game-export';

export interface ImportedSpin {
  number: number;
  /** The line of the text it was read on (from 1). */
  line: number;
  /** Kept from a log file; numbers alone take the time of the import. */
  time?: number;
  game?: string;
  staked?: boolean;
}

export interface ImportLineError {
  line: number;
  /** The values of that line that are not numbers from 0 to 36 (the whole line for a CSV row). */
  values: string[];
}

export interface ParsedImport {
  format: ImportFormat;
  /** Oldest first, whatever the text's order. */
  spins: ImportedSpin[];
  errors: ImportLineError[];
  warnings: string[];
}

/** Longest run of one number that a real wheel gives often enough to say nothing (37⁻⁴ a spin for 5). */
export const SUSPICIOUS_RUN = 5;
/** From this many numbers on, the count of distinct values says something. */
const DISTINCT_CHECK_FROM = 20;

/** A CSV row's fields, with double quotes around a field and "" inside one. */
export function splitCsvLine(line: string, separator: string): string[] {
  const fields: string[] = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (quoted) {
      if (c === '"' && line[i + 1] === '"') {
        field += '"';
        i++;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === separator) {
      fields.push(field);
      field = '';
    } else field += c;
  }
  fields.push(field);
  return fields;
}

function pocket(text: string): number | null {
  const value = text.trim().replace(/^"(.*)"$/, '$1');
  return /^\d{1,2}$/.test(value) && Number(value) <= 36 ? Number(value) : null;
}

/** Which of our files the first line names, with its separator (a spreadsheet may have saved it with ";"). */
function recognise(header: string): { format: ImportFormat; separator: string } {
  for (const separator of [',', ';']) {
    const names = splitCsvLine(header, separator).map(foldName);
    if (names.join() === LOG_CSV_HEADER.map(foldName).join()) return { format: 'log', separator };
    if (names[0] === 'spin' && names[1] === 'numero') return { format: 'game-export', separator };
  }
  return { format: 'numbers', separator: '' };
}

const STAKED_BY_TEXT = new Map<string, boolean>([
  [STAKED_TEXT.true, true],
  [STAKED_TEXT.false, false],
]);

export function parseImport(text: string, order: ImportOrder): ParsedImport {
  const lines = (text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text).split(/\r\n|\r|\n/);
  const { format, separator } = recognise(lines[0] ?? '');
  const spins: ImportedSpin[] = [];
  const errors: ImportLineError[] = [];

  lines.forEach((content, i) => {
    const line = i + 1;
    if (content.trim() === '' || (format !== 'numbers' && i === 0)) return;
    if (format === 'numbers') {
      const bad: string[] = [];
      for (const value of content.split(/[\s,;]+/).filter(Boolean)) {
        const number = pocket(value);
        if (number === null) bad.push(value);
        else spins.push({ number, line });
      }
      if (bad.length > 0) errors.push({ line, values: bad });
      return;
    }
    const fields = splitCsvLine(content, separator);
    if (format === 'game-export') {
      const number = pocket(fields[1] ?? '');
      if (number === null) errors.push({ line, values: [content] });
      else spins.push({ number, line });
      return;
    }
    const [time, , game, value, staked] = fields.map((f) => f.trim());
    const spin = {
      number: pocket(value ?? ''),
      time: parseLogTime(time ?? ''),
      staked: STAKED_BY_TEXT.get(foldName(staked ?? '')),
    };
    if (fields.length !== LOG_CSV_HEADER.length || spin.number === null || spin.time === null || spin.staked === undefined) {
      errors.push({ line, values: [content] });
    } else {
      spins.push({ number: spin.number, line, time: spin.time, game, staked: spin.staked });
    }
  });

  // Our log is written oldest first and the game's export newest first, whatever the player chose.
  const newestFirst = format === 'game-export' || (format === 'numbers' && order === 'newest-first');
  if (newestFirst) spins.reverse();
  return { format, spins, errors, warnings: warnings(spins, newestFirst) };
}

/** Distinct values that `count` fair spins show on average: 37 × (1 − (36/37)^count). */
export function expectedDistinct(count: number): number {
  return 37 * (1 - (36 / 37) ** count);
}

function warnings(spins: readonly ImportedSpin[], newestFirst: boolean): string[] {
  const found: string[] = [];
  const distinct = new Set(spins.map((s) => s.number)).size;
  if (spins.length >= DISTINCT_CHECK_FROM && distinct < expectedDistinct(spins.length) / 2) {
    found.push(`Seulement ${distinct} numéros différents sur ${spins.length} : un vrai relevé en montre bien plus`);
  }
  let longest = { length: 0, at: 0 };
  for (let i = 0, run = 0; i < spins.length; i++) {
    run = i > 0 && spins[i].number === spins[i - 1].number ? run + 1 : 1;
    if (run > longest.length) longest = { length: run, at: i };
  }
  if (longest.length >= SUSPICIOUS_RUN) {
    const run = spins.slice(longest.at - longest.length + 1, longest.at + 1);
    // The run's first line in the text, whichever way it was read.
    const line = newestFirst ? run[run.length - 1].line : run[0].line;
    found.push(
      `Le ${run[0].number} sort ${longest.length} fois de suite (ligne ${line}) : presque impossible sur une vraie roue`,
    );
  }
  return found;
}

/** "Ligne 3 : « 37 », « x »" — what the import dialog lists for a bad line. */
export function lineErrorText({ line, values }: ImportLineError): string {
  return `Ligne ${line} : ${values.map((v) => `« ${v} »`).join(', ')}`;
}
