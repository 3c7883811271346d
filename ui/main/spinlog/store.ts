// The player's spin log on this machine: every number kept, per table, in the account's own IndexedDB
// database. A table's log is a run of fixed-size blocks, so that appending writes one block whatever the
// log's length, and reading the last N numbers reads the N / BLOCK_SIZE + 1 blocks that hold them.
// Each table also remembers from which block on the cloud copy is behind (`dirtyFrom`), so that a mirror
// interrupted by a restart picks up where it stopped.

import { requestResult, transactionDone } from '../../idb';
import { spinLogDatabaseName } from '../../spinLogDatabase';

/** Spins in one block: a block is one record here and one document in the cloud. */
export const BLOCK_SIZE = 500;

/** The table a new account plays at. */
export const DEFAULT_TABLE_ID = 'default';
export const DEFAULT_TABLE_NAME = 'Table';

/** The simulation's numbers: a log of their own, never shown among the tables nor mirrored. */
export const SIMULATION_LOG_ID = '~simulation';

export interface LoggedSpin {
  /** When it was entered (milliseconds since the epoch). */
  time: number;
  /** The game it belongs to ("import" for imported numbers). */
  game: string;
  number: number;
  /** Whether a stake was on the table for it. */
  staked: boolean;
}

export interface TableInfo {
  id: string;
  name: string;
  createdAt: number;
  /** Spins in its log. */
  count: number;
  /** The first block the cloud copy lacks or holds stale, or null when it is up to date. */
  dirtyFrom: number | null;
}

/** One block as stored: the spins in columns (compact to store, and the numbers read without the rest). */
export interface SpinBlock {
  table: string;
  index: number;
  numbers: number[];
  times: number[];
  games: string[];
  staked: boolean[];
}

const TABLES = 'tables';
const BLOCKS = 'blocks';

function emptyBlock(table: string, index: number): SpinBlock {
  return { table, index, numbers: [], times: [], games: [], staked: [] };
}

function openLogDatabase(factory: IDBFactory, name: string): Promise<IDBDatabase> {
  const request = factory.open(name, 1);
  request.onupgradeneeded = () => {
    request.result.createObjectStore(TABLES, { keyPath: 'id' });
    request.result.createObjectStore(BLOCKS, { keyPath: ['table', 'index'] });
  };
  return requestResult(request);
}

export interface SpinLogStore {
  /** The tables, oldest first (the default one exists from the start). */
  tables(): TableInfo[];
  table(id: string): TableInfo | undefined;
  /** Adds a table; its name is the caller's to check (tables.ts). */
  createTable(id: string, name: string, createdAt: number): Promise<TableInfo>;
  renameTable(id: string, name: string): Promise<void>;
  /** Appends spins, oldest first, to a table's log (or the simulation's). */
  append(table: string, spins: readonly LoggedSpin[]): Promise<void>;
  /** Takes the newest spin back off a log (an undone entry); null when the log is empty. */
  pop(table: string): Promise<LoggedSpin | null>;
  /** The newest `count` spins (all without a count), oldest first. */
  spins(table: string, count?: number): Promise<LoggedSpin[]>;
  /** The newest `count` numbers (all without a count), newest first, as the analyses take them. */
  numbers(table: string, count?: number): Promise<number[]>;
  /** Spins in a log (the simulation's too). */
  count(table: string): number;
  /** Empties a log and forgets its blocks (the simulation's log, dropped by the player). */
  drop(table: string): Promise<void>;
  /**
   * What the cloud copy of a table lacks: its record and the blocks from its first stale one to its last (a
   * block emptied by `pop` comes back empty), or null when the copy is up to date. The mark stays on the
   * stored record until `settleMirror` says the write landed; changes meanwhile make marks of their own.
   */
  takeUnmirrored(table: string): Promise<{ table: TableInfo; blocks: SpinBlock[] } | null>;
  /** The write of the last `takeUnmirrored` landed (`landed`), or failed and must be tried again. */
  settleMirror(table: string, landed: boolean): Promise<void>;
  /** Puts a log read back from the cloud in place of an empty local one. */
  restore(table: TableInfo, blocks: SpinBlock[]): Promise<void>;
  close(): void;
}

/**
 * Opens the account's log, creating the default table on first use. `indexedDB` is the page's own (tests
 * give a fake one).
 */
export async function openSpinLogStore(
  uid: string,
  { indexedDB = globalThis.indexedDB, now = Date.now }: { indexedDB?: IDBFactory; now?: () => number } = {},
): Promise<SpinLogStore> {
  const db = await openLogDatabase(indexedDB, spinLogDatabaseName(uid));
  // Deleting the account's database asks open connections to let go.
  db.onversionchange = () => db.close();

  const tables = new Map<string, TableInfo>();
  for (const info of await requestResult(db.transaction(TABLES).objectStore(TABLES).getAll() as IDBRequest<TableInfo[]>)) {
    tables.set(info.id, info);
  }
  // The first block of each write to the cloud under way: the stored mark keeps it until the write lands.
  const inFlight = new Map<string, number>();
  const lastBlocks = new Map<string, SpinBlock>();
  // One write at a time, in call order: each append reads the block the previous one left.
  let queue: Promise<unknown> = Promise.resolve();
  const serial = <T>(work: () => Promise<T>): Promise<T> => {
    const run = queue.then(work);
    queue = run.catch(() => undefined);
    return run;
  };

  const info = (id: string): TableInfo => {
    let found = tables.get(id);
    if (!found) {
      // The simulation's log (or a table that a call names before it was created) starts on first use.
      found = { id, name: id, createdAt: now(), count: 0, dirtyFrom: null };
      tables.set(id, found);
    }
    return found;
  };
  const touched = (table: TableInfo, block: number) => {
    if (table.id !== SIMULATION_LOG_ID) table.dirtyFrom = Math.min(table.dirtyFrom ?? block, block);
  };
  const stored = (table: TableInfo): TableInfo => {
    const pending = inFlight.get(table.id);
    return pending === undefined ? { ...table } : { ...table, dirtyFrom: Math.min(table.dirtyFrom ?? pending, pending) };
  };
  const readBlock = async (table: string, index: number): Promise<SpinBlock> => {
    const cached = lastBlocks.get(table);
    if (cached?.index === index) return cached;
    const stored = (await requestResult(db.transaction(BLOCKS).objectStore(BLOCKS).get([table, index]))) as SpinBlock | undefined;
    return stored ?? emptyBlock(table, index);
  };
  const readRange = async (table: string, from: number, to: number): Promise<SpinBlock[]> => {
    if (to < from) return [];
    const range = IDBKeyRange.bound([table, from], [table, to]);
    return (await requestResult(db.transaction(BLOCKS).objectStore(BLOCKS).getAll(range))) as SpinBlock[];
  };
  const write = async (blocks: SpinBlock[], table: TableInfo) => {
    const transaction = db.transaction([BLOCKS, TABLES], 'readwrite');
    for (const block of blocks) transaction.objectStore(BLOCKS).put(block);
    transaction.objectStore(TABLES).put(stored(table));
    await transactionDone(transaction);
  };

  if (!tables.has(DEFAULT_TABLE_ID)) {
    const table: TableInfo = { id: DEFAULT_TABLE_ID, name: DEFAULT_TABLE_NAME, createdAt: now(), count: 0, dirtyFrom: 0 };
    tables.set(table.id, table);
    await write([], table);
  }

  const store: SpinLogStore = {
    tables: () =>
      [...tables.values()]
        .filter((t) => t.id !== SIMULATION_LOG_ID)
        .sort((a, b) => a.createdAt - b.createdAt)
        .map((t) => ({ ...t })),
    table: (id) => {
      const found = id === SIMULATION_LOG_ID ? undefined : tables.get(id);
      return found && { ...found };
    },
    count: (id) => tables.get(id)?.count ?? 0,

    createTable: (id, name, createdAt) =>
      serial(async () => {
        const table: TableInfo = { id, name, createdAt, count: 0, dirtyFrom: 0 };
        tables.set(id, table);
        touched(table, 0);
        await write([], table);
        return { ...table };
      }),

    renameTable: (id, name) =>
      serial(async () => {
        const table = info(id);
        table.name = name;
        // The cloud's table document carries the name: the next mirror writes it with the last block.
        touched(table, Math.max(0, Math.ceil(table.count / BLOCK_SIZE) - 1));
        await write([], table);
      }),

    append: (id, spins) =>
      serial(async () => {
        if (spins.length === 0) return;
        const table = info(id);
        const changed: SpinBlock[] = [];
        let block = await readBlock(id, Math.floor(table.count / BLOCK_SIZE));
        touched(table, block.index);
        for (const spin of spins) {
          if (block.numbers.length === BLOCK_SIZE) {
            changed.push(block);
            block = emptyBlock(id, block.index + 1);
          }
          block.numbers.push(spin.number);
          block.times.push(spin.time);
          block.games.push(spin.game);
          block.staked.push(spin.staked);
          table.count += 1;
        }
        changed.push(block);
        lastBlocks.set(id, block);
        await write(changed, table);
      }),

    pop: (id) =>
      serial(async () => {
        const table = info(id);
        if (table.count === 0) return null;
        const block = await readBlock(id, Math.floor((table.count - 1) / BLOCK_SIZE));
        const spin: LoggedSpin = {
          number: block.numbers.pop()!,
          time: block.times.pop()!,
          game: block.games.pop()!,
          staked: block.staked.pop()!,
        };
        table.count -= 1;
        touched(table, block.index);
        lastBlocks.set(id, block);
        await write([block], table);
        return spin;
      }),

    spins: (id, count = Infinity) =>
      serial(async () => {
        const total = store.count(id);
        const from = Math.max(0, total - count);
        const blocks = await readRange(id, Math.floor(from / BLOCK_SIZE), Math.floor((total - 1) / BLOCK_SIZE));
        const spins: LoggedSpin[] = [];
        for (const block of blocks) {
          const start = Math.max(0, from - block.index * BLOCK_SIZE);
          for (let i = start; i < block.numbers.length; i++) {
            spins.push({ time: block.times[i], game: block.games[i], number: block.numbers[i], staked: block.staked[i] });
          }
        }
        return spins;
      }),

    numbers: (id, count = Infinity) =>
      serial(async () => {
        const total = store.count(id);
        const from = Math.max(0, total - count);
        const blocks = await readRange(id, Math.floor(from / BLOCK_SIZE), Math.floor((total - 1) / BLOCK_SIZE));
        const numbers = new Array<number>(total - from);
        let k = numbers.length;
        for (const block of blocks) {
          const start = Math.max(0, from - block.index * BLOCK_SIZE);
          for (let i = start; i < block.numbers.length; i++) numbers[--k] = block.numbers[i];
        }
        return numbers;
      }),

    drop: (id) =>
      serial(async () => {
        const table = info(id);
        const transaction = db.transaction([BLOCKS, TABLES], 'readwrite');
        transaction.objectStore(BLOCKS).delete(IDBKeyRange.bound([id, 0], [id, Infinity]));
        table.count = 0;
        transaction.objectStore(TABLES).put(stored(table));
        await transactionDone(transaction);
        lastBlocks.delete(id);
        touched(table, 0);
      }),

    takeUnmirrored: (id) =>
      serial(async () => {
        const table = tables.get(id);
        if (!table || table.dirtyFrom === null || id === SIMULATION_LOG_ID) return null;
        const from = table.dirtyFrom;
        const last = Math.max(from, Math.ceil(table.count / BLOCK_SIZE) - 1);
        const byIndex = new Map((await readRange(id, from, last)).map((block) => [block.index, block]));
        const blocks: SpinBlock[] = [];
        for (let index = from; index <= last; index++) blocks.push(byIndex.get(index) ?? emptyBlock(id, index));
        inFlight.set(id, Math.min(inFlight.get(id) ?? from, from));
        table.dirtyFrom = null;
        return { table: { ...table, dirtyFrom: from }, blocks };
      }),

    settleMirror: (id, landed) =>
      serial(async () => {
        const table = tables.get(id);
        const pending = inFlight.get(id);
        if (!table || pending === undefined) return;
        inFlight.delete(id);
        if (landed) await write([], table);
        else table.dirtyFrom = Math.min(table.dirtyFrom ?? pending, pending);
      }),

    restore: (restored, blocks) =>
      serial(async () => {
        const table: TableInfo = { ...restored, dirtyFrom: null };
        tables.set(table.id, table);
        lastBlocks.delete(table.id);
        await write(blocks, table);
      }),

    close: () => db.close(),
  };
  return store;
}
