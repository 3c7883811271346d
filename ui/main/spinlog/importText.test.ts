import { describe, expect, it } from 'vitest';
import { BYTE_ORDER_MARK, formatLogTime, logCsv, logFileName, parseLogTime } from './csv';
import { type ImportOrder, expectedDistinct, lineErrorText, parseImport } from './importText';
import type { LoggedSpin } from './store';
import { newTableId, tableFileName, tableNameRefusal } from './tables';

const numbers = (text: string, order: ImportOrder = 'oldest-first') => parseImport(text, order).spins.map((s) => s.number);
// A varied, plausible record: every pocket, no run.
const varied = (count: number) => Array.from({ length: count }, (_, i) => (i * 11) % 37);

describe('reading a pasted or opened history', () => {
  it.each<[string, string, ImportOrder, number[]]>([
    ['commas', '17,0,36', 'oldest-first', [17, 0, 36]],
    ['semicolons and spaces', '17; 0 ;36  5', 'oldest-first', [17, 0, 36, 5]],
    ['one a line, Windows line ends, blank lines', '17\r\n\r\n0\r\n36\r\n', 'oldest-first', [17, 0, 36]],
    ['tabs and old Mac line ends', '17\t0\r36', 'oldest-first', [17, 0, 36]],
    ['newest first is turned round', '17,0\n36', 'newest-first', [36, 0, 17]],
    ['a byte-order mark and quoted values', `${BYTE_ORDER_MARK}"17";"05"`, 'oldest-first', [17, 5]],
  ])('%s', (_, text, order, expected) => {
    const parsed = parseImport(text, order);
    expect(parsed.format).toBe('numbers');
    expect(parsed.errors).toEqual([]);
    expect(parsed.spins.map((s) => s.number)).toEqual(expected);
  });

  it('reports every bad value with its line and keeps the good ones', () => {
    const parsed = parseImport('Numéro\n17, 37\n-1\n12.5 3\n\n1O;4\n36', 'oldest-first');
    expect(parsed.errors).toEqual([
      { line: 1, values: ['Numéro'] },
      { line: 2, values: ['37'] },
      { line: 3, values: ['-1'] },
      { line: 4, values: ['12.5'] },
      { line: 6, values: ['1O'] },
    ]);
    expect(parsed.spins.map((s) => [s.number, s.line])).toEqual([
      [17, 2],
      [3, 4],
      [4, 6],
      [36, 7],
    ]);
    expect(parsed.errors.map(lineErrorText).slice(1, 2)).toEqual(['Ligne 2 : « 37 »']);
  });

  it.each<[string, number[], string | null]>([
    ['a varied record', varied(200), null],
    ['a short list says nothing of its variety', [1, 2, 1, 2, 1, 2], null],
    ['very few distinct values', Array.from({ length: 100 }, (_, i) => [3, 8, 12, 19, 26, 30][i % 6]), 'Seulement 6 numéros différents sur 100'],
    ['a run of one number', [...varied(40), 7, 7, 7, 7, 7, ...varied(10)], 'Le 7 sort 5 fois de suite (ligne 41)'],
  ])('warns of what recorded data never looks like: %s', (_, values, warning) => {
    const parsed = parseImport(values.join('\n'), 'oldest-first');
    expect(parsed.warnings.map((w) => w.split(' :')[0])).toEqual(warning ? [warning] : []);
  });

  it('finds the line of a run in the text, read either way', () => {
    const text = ['1 2 3', '4 9 9', '9 9 9', '5'].join('\n');
    expect(parseImport(text, 'oldest-first').warnings[0]).toContain('(ligne 2)');
    expect(parseImport(text, 'newest-first').warnings[0]).toContain('(ligne 2)');
  });

  it('expects about as many distinct values as fair spins show', () => {
    expect(expectedDistinct(1)).toBeCloseTo(1);
    expect(expectedDistinct(37)).toBeCloseTo(23.6, 1);
    expect(expectedDistinct(10_000)).toBeCloseTo(37);
  });

  it('reads the game export by its header, newest first whatever the order chosen', () => {
    const exported = 'Spin,Numéro,Couleur,Méthodes Actives,Résultat\n2,20,Noir,,PERDU\n1,5,Rouge,"SNIPER, IA",GAGNÉ\n';
    expect(numbers(exported, 'oldest-first')).toEqual([5, 20]);
    expect(parseImport(exported, 'oldest-first').format).toBe('game-export');
  });
});

describe('the table log as CSV', () => {
  const log: LoggedSpin[] = [
    { time: new Date(2025, 0, 15, 9, 5, 7).getTime(), game: 'g1', number: 0, staked: true },
    { time: new Date(2025, 0, 15, 9, 6, 0).getTime(), game: 'import', number: 36, staked: false },
  ];

  it('writes one row per spin, oldest first, UTF-8 with a byte-order mark', () => {
    expect(logCsv(log, 'Évolution, salle 2')).toBe(
      `${BYTE_ORDER_MARK}Heure,Table,Partie,Numéro,Misé\n` +
        '2025-01-15 09:05:07,"Évolution, salle 2",g1,0,oui\n' +
        '2025-01-15 09:06:00,"Évolution, salle 2",import,36,non\n',
    );
    expect(logFileName('Évolution, salle 2', Date.UTC(2025, 0, 15, 23))).toBe('ravoline_journal_evolution-salle-2_2025-01-15.csv');
  });

  it('reads its own export back with times, games and stakes, also saved by a spreadsheet with semicolons', () => {
    const text = logCsv(log, 'Table');
    for (const file of [text, text.replace(/,/g, ';')]) {
      const parsed = parseImport(file, 'newest-first');
      expect(parsed.format).toBe('log');
      expect(parsed.errors).toEqual([]);
      expect(parsed.spins.map(({ time, game, number, staked }) => ({ time, game, number, staked }))).toEqual(log);
    }
  });

  it('reports a damaged row of a log file whole', () => {
    const text = `Heure,Table,Partie,Numéro,Misé\n2025-01-15 09:05:07,T,g1,37,oui\n2025-02-30 09:05:07,T,g1,3,oui\n2025-01-15 09:05:07,T,g1,3,peut-être\n2025-01-15 09:05:07,T,g1,4,non`;
    const parsed = parseImport(text, 'oldest-first');
    expect(parsed.errors.map((e) => e.line)).toEqual([2, 3, 4]);
    expect(parsed.spins.map((s) => s.number)).toEqual([4]);
  });

  it('writes times it reads back, and reads no other text as a time', () => {
    const time = new Date(2024, 11, 31, 23, 59, 58).getTime();
    expect(parseLogTime(formatLogTime(time))).toBe(time);
    for (const text of ['2025-01-15', '2025-13-01 00:00:00', '2025-01-15 24:00:00', 'hier']) expect(parseLogTime(text)).toBeNull();
  });
});

describe('table names', () => {
  it.each<[string, string | null]>([
    ['Lightning', null],
    ['  ', 'Donnez un nom à la table'],
    ['x'.repeat(25), '24 caractères au plus'],
    [' évolution 3 ', 'Une table porte déjà ce nom'],
  ])('%j', (name, refusal) => {
    expect(tableNameRefusal(name, ['Table', 'Évolution 3'])).toBe(refusal);
  });

  it('gives ids and file names of letters, digits and dashes only', () => {
    expect(newTableId(1_700_000_000_000, () => 0.5)).toMatch(/^t[a-z0-9]+$/);
    expect(newTableId(1, () => 0.1)).not.toBe(newTableId(1, () => 0.2));
    expect(tableFileName('Table n°3 / Évolution')).toBe('table-n-3-evolution');
    expect(tableFileName('///')).toBe('table');
  });
});
