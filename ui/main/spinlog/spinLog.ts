// The spin log's feature: every number the game takes is appended to the table's log (the simulation's to a
// log of its own), whatever happens to the game's history; the player names and switches tables, imports a
// history recorded elsewhere into a table and exports a table's log. A switch of table keeps the game
// (capital, stakes, stops) and shows the new table's newest numbers in its place. The log opens with the
// signed-in account and follows it. Each table has its own memories besides its numbers (SNIPER's, the
// dealer's): the wiring swaps them when the table played at changes.

import { writable } from 'svelte/store';
import type { CloudService } from '../../cloud/service';
import { log } from '../../log';
import type { NativeClient } from '../../native';
import type { SpinEngine } from '../game/engine';
import type { Clock, PageStorage, RandomSource } from '../game/platform';
import type { RawRecord } from '../game/record';
import { type ScreenState, historyLimit } from '../game/state';
import { logCsv, logFileName } from './csv';
import { type ImportOrder, type ParsedImport, parseImport } from './importText';
import { type LogMirror, createLogMirror } from './mirror';
import { DEFAULT_TABLE_ID, type LoggedSpin, SIMULATION_LOG_ID, type SpinLogStore, type TableInfo, openSpinLogStore } from './store';
import { newTableId, tableNameRefusal } from './tables';

/** What the analyses run on: the game's history, or the table's newest 1,000 / 10,000 numbers, or all of them. */
export type AnalysisSpan = 'game' | 1000 | 10000 | 'all';

/** An import the player is looking at before confirming it. */
export interface ImportDraft {
  text: string;
  order: ImportOrder;
  table: string;
  /** Where the text came from ("collé" or the file's path). */
  source: string;
  parsed: ParsedImport;
}

export interface SpinLogView {
  /** The account's log is open (nothing is shown or kept before). */
  ready: boolean;
  tables: TableInfo[];
  current: TableInfo | null;
  /** Spins in the simulation's log. */
  simulationCount: number;
  importDraft: ImportDraft | null;
  /** What the last action says to the player. */
  notice: string | null;
}

export interface SpinLogDeps {
  native: NativeClient | null;
  /** The cloud the log is mirrored to (none: kept on this machine only). */
  cloud: CloudService | null;
  auth: { onAuthChange(callback: (user: { uid: string } | null) => void): () => void };
  storage: PageStorage;
  clock: Clock;
  random: RandomSource;
  state: () => ScreenState;
  /** The game's history was replaced: the screen redraws and saves. */
  changed: () => void;
  /** The predictors start over on another table's numbers (newest first). */
  refeed: (history: readonly number[]) => void;
  /** The table played at is now `table` (a switch, or the account's log opened): its own memories come into play. */
  useTable: (table: string) => void;
  /** The number being played comes from the simulation. */
  simulating: () => boolean;
  openStore?: (uid: string) => Promise<SpinLogStore>;
}

/** Page storage of the table each account last played at. */
export const CURRENT_TABLE_KEY = 'rv_spinlog_table';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createSpinLog(deps: SpinLogDeps) {
  const { native, cloud, storage, clock, random } = deps;
  const openStore = deps.openStore ?? ((uid: string) => openSpinLogStore(uid, { now: () => clock.now() }));
  let view: SpinLogView = { ready: false, tables: [], current: null, simulationCount: 0, importDraft: null, notice: null };
  const store = writable(view);
  const publish = (change: Partial<SpinLogView>) => {
    view = { ...view, ...change };
    store.set(view);
  };

  let uid: string | null = null;
  let log_: SpinLogStore | null = null;
  let mirror: LogMirror | null = null;
  let currentId = DEFAULT_TABLE_ID;
  let game = newGameId();
  // Appends wait for the log to open; the spins of that moment are kept meanwhile.
  let opening: Promise<void> = Promise.resolve();
  // What this page appended last (a table, or the simulation's log): an undo takes it back.
  const appendedHere: string[] = [];

  function newGameId(): string {
    return newTableId(clock.now(), random).replace(/^t/, 'g');
  }

  function refreshView(): void {
    if (!log_) return publish({ ready: false, tables: [], current: null, simulationCount: 0 });
    const tables = log_.tables();
    publish({
      ready: true,
      tables,
      current: tables.find((t) => t.id === currentId) ?? null,
      simulationCount: log_.count(SIMULATION_LOG_ID),
    });
  }

  function tableKey(): string {
    return `${CURRENT_TABLE_KEY}:${uid}`;
  }

  async function open(next: string | null): Promise<void> {
    if (next === uid) return;
    await mirror?.flushNow();
    mirror?.stop();
    log_?.close();
    log_ = null;
    mirror = null;
    uid = next;
    if (!next) return refreshView();
    try {
      const opened = await openStore(next);
      if (uid !== next) return opened.close();
      log_ = opened;
      const saved = storage.getItem(tableKey());
      currentId = saved && opened.table(saved) ? saved : DEFAULT_TABLE_ID;
      deps.useTable(currentId);
      if (cloud) mirror = createLogMirror({ cloud, uid: next, store: opened, timers: clock, restored: refreshView });
      mirror?.changed();
      refreshView();
    } catch (error) {
      log.error('[SPINLOG] Journal indisponible:', error);
    }
  }

  async function append(table: string, spins: LoggedSpin[]): Promise<void> {
    await opening;
    if (!log_) return;
    await log_.append(table, spins);
    if (table !== SIMULATION_LOG_ID) mirror?.changed();
    refreshView();
  }

  /** Shows the table's newest numbers as the game's history, and starts the predictors over on them. */
  async function showTable(): Promise<void> {
    if (!log_) return;
    const state = deps.state();
    const history = await log_.numbers(currentId, historyLimit(state));
    state.history = history;
    state.lastSpun = history[0] ?? null;
    deps.refeed(history);
    deps.changed();
  }

  async function switchTable(id: string): Promise<void> {
    await opening;
    if (!log_?.table(id)) return;
    currentId = id;
    storage.setItem(tableKey(), id);
    deps.useTable(id);
    refreshView();
    await showTable();
    log.info(`[SPINLOG] Table « ${view.current?.name} »: ${view.current?.count} spins`);
  }

  /** Reads a pasted text (or the file opened) for the player to check before importing it. */
  function prepareImport(text: string, order: ImportOrder, table = view.importDraft?.table ?? currentId, source = 'texte collé'): void {
    publish({ importDraft: { text, order, table, source, parsed: parseImport(text, order) } });
  }

  const engine: SpinEngine = {
    name: 'spin-log',
    afterSpin(spin) {
      const table = deps.simulating() ? SIMULATION_LOG_ID : currentId;
      appendedHere.push(table);
      const staked = spin.result !== null && spin.result.stake > 0;
      void append(table, [{ time: clock.now(), game, number: spin.n, staked }]).catch((error) =>
        log.error('[SPINLOG] Spin non journalisé:', error),
      );
    },
    reset(reason) {
      if (reason === 'new-game') game = newGameId();
    },
    record: (): RawRecord => ({ spinLogGame: game }),
    restore(raw) {
      if (typeof raw.spinLogGame === 'string' && raw.spinLogGame !== '') game = raw.spinLogGame;
    },
  };

  return {
    subscribe: store.subscribe,
    engine,

    /** Opens the account's log with each sign-in; ends with `detach`. */
    attach(): () => void {
      const stop = deps.auth.onAuthChange((user) => {
        opening = opening.then(() => open(user?.uid ?? null));
      });
      return () => {
        stop();
        void mirror?.flushNow();
      };
    },

    /** Writes what the cloud still lacks (the page hides). */
    flush: () => mirror?.flushNow() ?? Promise.resolve(),

    switchTable,

    /** A new table, switched to at once; answers why the name is refused, or null. */
    async createTable(name: string): Promise<string | null> {
      await opening;
      if (!log_) return 'Journal indisponible';
      const refusal = tableNameRefusal(name, log_.tables().map((t) => t.name));
      if (refusal) return refusal;
      const table = await log_.createTable(newTableId(clock.now(), random), name.trim(), clock.now());
      mirror?.changed();
      await switchTable(table.id);
      return null;
    },

    /** The undone spin leaves the log it was appended to. */
    async undoLast(): Promise<void> {
      const table = appendedHere.pop();
      await opening;
      if (!table || !log_) return;
      await log_.pop(table);
      if (table !== SIMULATION_LOG_ID) mirror?.changed();
      refreshView();
    },

    async dropSimulationLog(): Promise<void> {
      await opening;
      if (!log_) return;
      await log_.drop(SIMULATION_LOG_ID);
      appendedHere.splice(0, appendedHere.length, ...appendedHere.filter((t) => t !== SIMULATION_LOG_ID));
      refreshView();
      publish({ notice: 'Journal de simulation effacé' });
    },

    prepareImport,

    setImportDraft(change: Partial<Pick<ImportDraft, 'order' | 'table'>>): void {
      const draft = view.importDraft;
      if (!draft) return;
      const order = change.order ?? draft.order;
      publish({ importDraft: { ...draft, ...change, parsed: order === draft.order ? draft.parsed : parseImport(draft.text, order) } });
    },

    cancelImport: () => publish({ importDraft: null }),

    /** The open dialog, then the file's text to check. */
    async openImportFile(): Promise<void> {
      if (!native) return publish({ notice: 'Ouverture de fichier indisponible' });
      try {
        const file = await native.call('open_text_file', {});
        if (file) prepareImport(file.content, view.importDraft?.order ?? 'oldest-first', undefined, file.path);
      } catch (error) {
        log.error('[SPINLOG] Erreur ouverture fichier:', error);
        publish({ notice: `Le fichier n'a pas pu être lu : ${errorText(error)}` });
      }
    },

    /** The player confirmed: the numbers read join the chosen table's log (the game's money is not touched). */
    async confirmImport(): Promise<void> {
      const draft = view.importDraft;
      await opening;
      if (!draft || !log_ || draft.parsed.spins.length === 0) return;
      const now = clock.now();
      const spins = draft.parsed.spins.map((s) => ({ time: s.time ?? now, game: s.game ?? 'import', number: s.number, staked: s.staked ?? false }));
      await append(draft.table, spins);
      const name = log_.table(draft.table)?.name ?? draft.table;
      log.info(`[SPINLOG] Import: ${spins.length} numéros dans « ${name} » (${draft.source})`);
      publish({ importDraft: null, notice: `${spins.length} numéros importés dans « ${name} »` });
      if (draft.table === currentId) await showTable();
    },

    /** The table's log as CSV through the save dialog; answers what the screen says of it. */
    async exportLog(id = currentId): Promise<string | null> {
      await opening;
      const table = log_?.table(id);
      if (!log_ || !table) return null;
      if (!native) return 'Export indisponible';
      try {
        const content = logCsv(await log_.spins(id), table.name);
        const path = await native.call('save_text_file', { suggestedName: logFileName(table.name, clock.now()), content });
        return path === null ? null : `Journal exporté : ${path}`;
      } catch (error) {
        log.error('[SPINLOG] Erreur export journal:', error);
        return "Le journal n'a pas pu être exporté";
      }
    },

    /** The numbers an analysis runs on, newest first. */
    async spanNumbers(span: AnalysisSpan): Promise<number[]> {
      if (span === 'game') return [...deps.state().history];
      await opening;
      if (!log_) return [];
      return log_.numbers(currentId, span === 'all' ? undefined : span);
    },

    dismissNotice: () => publish({ notice: null }),
  };
}

export type SpinLog = ReturnType<typeof createSpinLog>;
