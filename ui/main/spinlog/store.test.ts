// The globals (IDBKeyRange) as in the web view; each test still opens its own empty database.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it } from 'vitest';
import { deleteSpinLogDatabase } from '../../spinLogDatabase';
import {
  BLOCK_SIZE,
  DEFAULT_TABLE_ID,
  DEFAULT_TABLE_NAME,
  SIMULATION_LOG_ID,
  type LoggedSpin,
  openSpinLogStore,
} from './store';

// Each test gets its own empty IndexedDB; a restart is a second store opened on the same one.
let factory: IDBFactory;
const open = (uid = 'u1') => openSpinLogStore(uid, { indexedDB: factory, now: () => 1_700_000_000_000 });

const spin = (number: number, i = 0, over: Partial<LoggedSpin> = {}): LoggedSpin => ({
  time: 1_700_000_000_000 + i * 1000,
  game: 'g1',
  number,
  staked: i % 2 === 0,
  ...over,
});
const spinsOf = (numbers: number[]) => numbers.map((n, i) => spin(n, i));
const pockets = (count: number, offset = 0) => Array.from({ length: count }, (_, i) => (i * 7 + offset) % 37);

beforeEach(() => {
  factory = new IDBFactory();
});

describe('the spin log on this machine', () => {
  it('keeps every spin of a table across a restart, in order, with its time, game and stake', async () => {
    const first = await open();
    expect(first.tables().map((t) => [t.id, t.name, t.count])).toEqual([[DEFAULT_TABLE_ID, DEFAULT_TABLE_NAME, 0]]);
    await first.append(DEFAULT_TABLE_ID, [spin(17, 0)]);
    await first.append(DEFAULT_TABLE_ID, [spin(0, 1, { game: 'g2' }), spin(36, 2)]);
    first.close();

    const again = await open();
    expect(again.count(DEFAULT_TABLE_ID)).toBe(3);
    expect(await again.spins(DEFAULT_TABLE_ID)).toEqual([spin(17, 0), spin(0, 1, { game: 'g2' }), spin(36, 2)]);
    expect(await again.numbers(DEFAULT_TABLE_ID)).toEqual([36, 0, 17]);
    // Appending after a restart continues the same block.
    await again.append(DEFAULT_TABLE_ID, [spin(5, 3)]);
    expect(await again.numbers(DEFAULT_TABLE_ID, 2)).toEqual([5, 36]);
  });

  it('reads the newest N across block boundaries, whatever the append sizes were', async () => {
    const store = await open();
    const all = pockets(BLOCK_SIZE * 3 + 17);
    // One spin at a time, then an import that fills several blocks, then single spins again.
    for (const n of all.slice(0, 3)) await store.append(DEFAULT_TABLE_ID, [spin(n)]);
    await store.append(DEFAULT_TABLE_ID, spinsOf(all.slice(3, BLOCK_SIZE * 3 + 10)));
    for (const n of all.slice(BLOCK_SIZE * 3 + 10)) await store.append(DEFAULT_TABLE_ID, [spin(n)]);

    const newestFirst = [...all].reverse();
    for (const count of [0, 1, 17, 18, BLOCK_SIZE, BLOCK_SIZE + 18, all.length, all.length + 5]) {
      expect(await store.numbers(DEFAULT_TABLE_ID, count)).toEqual(newestFirst.slice(0, count));
      expect((await store.spins(DEFAULT_TABLE_ID, count)).map((s) => s.number)).toEqual(all.slice(Math.max(0, all.length - count)));
    }
    expect(await store.numbers(DEFAULT_TABLE_ID)).toEqual(newestFirst);
  });

  it('keeps one log per table, and the tables with their names across a restart', async () => {
    const store = await open();
    await store.createTable('t2', 'Évolution 3', 1_700_000_100_000);
    await store.append(DEFAULT_TABLE_ID, spinsOf([1, 2, 3]));
    await store.append('t2', spinsOf([30, 31]));
    await store.renameTable('t2', 'Lightning');
    store.close();

    const again = await open();
    expect(again.tables().map((t) => [t.id, t.name, t.count])).toEqual([
      [DEFAULT_TABLE_ID, DEFAULT_TABLE_NAME, 3],
      ['t2', 'Lightning', 2],
    ]);
    expect(await again.numbers(DEFAULT_TABLE_ID)).toEqual([3, 2, 1]);
    expect(await again.numbers('t2')).toEqual([31, 30]);
  });

  it('takes an undone spin back off the log, also across a block boundary', async () => {
    const store = await open();
    await store.append(DEFAULT_TABLE_ID, spinsOf(pockets(BLOCK_SIZE + 1)));
    expect((await store.pop(DEFAULT_TABLE_ID))?.number).toBe(pockets(BLOCK_SIZE + 1)[BLOCK_SIZE]);
    expect(await store.numbers(DEFAULT_TABLE_ID, 1)).toEqual([pockets(BLOCK_SIZE)[BLOCK_SIZE - 1]]);
    await store.append(DEFAULT_TABLE_ID, [spin(9)]);
    store.close();
    const again = await open();
    expect(again.count(DEFAULT_TABLE_ID)).toBe(BLOCK_SIZE + 1);
    expect(await again.numbers(DEFAULT_TABLE_ID, 2)).toEqual([9, pockets(BLOCK_SIZE)[BLOCK_SIZE - 1]]);
    expect(await (await open('empty')).pop(DEFAULT_TABLE_ID)).toBeNull();
  });

  it("keeps the simulation's numbers apart, out of the tables, and drops them on demand", async () => {
    const store = await open();
    await store.append(SIMULATION_LOG_ID, spinsOf(pockets(BLOCK_SIZE + 3)));
    await store.append(DEFAULT_TABLE_ID, spinsOf([4]));
    expect(store.tables().map((t) => t.id)).toEqual([DEFAULT_TABLE_ID]);
    expect(store.count(SIMULATION_LOG_ID)).toBe(BLOCK_SIZE + 3);
    expect(await store.takeUnmirrored(SIMULATION_LOG_ID)).toBeNull();

    await store.drop(SIMULATION_LOG_ID);
    expect(await store.numbers(SIMULATION_LOG_ID)).toEqual([]);
    store.close();
    const again = await open();
    expect(again.count(SIMULATION_LOG_ID)).toBe(0);
    expect(await again.numbers(DEFAULT_TABLE_ID)).toEqual([4]);
  });

  it('keeps the mark of what the cloud lacks until a write lands, across a restart', async () => {
    const store = await open();
    await store.append(DEFAULT_TABLE_ID, spinsOf(pockets(BLOCK_SIZE + 2)));
    const first = await store.takeUnmirrored(DEFAULT_TABLE_ID);
    expect(first?.blocks.map((b) => [b.index, b.numbers.length])).toEqual([
      [0, BLOCK_SIZE],
      [1, 2],
    ]);
    // A spin arrives while that write is under way, and the page closes before it lands.
    await store.append(DEFAULT_TABLE_ID, [spin(8)]);
    store.close();

    const again = await open();
    expect((await again.takeUnmirrored(DEFAULT_TABLE_ID))?.blocks.map((b) => b.index)).toEqual([0, 1]);
    await again.settleMirror(DEFAULT_TABLE_ID, true);
    expect(await again.takeUnmirrored(DEFAULT_TABLE_ID)).toBeNull();

    // A failed write gives its mark back; a landed one leaves only what changed meanwhile.
    await again.append(DEFAULT_TABLE_ID, [spin(9)]);
    expect((await again.takeUnmirrored(DEFAULT_TABLE_ID))?.blocks.map((b) => b.index)).toEqual([1]);
    await again.settleMirror(DEFAULT_TABLE_ID, false);
    expect((await again.takeUnmirrored(DEFAULT_TABLE_ID))?.blocks.map((b) => b.index)).toEqual([1]);
    await again.pop(DEFAULT_TABLE_ID);
    await again.settleMirror(DEFAULT_TABLE_ID, true);
    expect((await again.takeUnmirrored(DEFAULT_TABLE_ID))?.blocks.map((b) => [b.index, b.numbers.length])).toEqual([[1, 3]]);
  });

  it('is gone with the account: deleting its database while the store is open', async () => {
    const store = await open();
    await store.append(DEFAULT_TABLE_ID, spinsOf([1, 2]));
    const other = await open('u2');
    await other.append(DEFAULT_TABLE_ID, spinsOf([7]));

    await deleteSpinLogDatabase('u1', factory);
    const fresh = await open();
    expect(fresh.count(DEFAULT_TABLE_ID)).toBe(0);
    expect(await fresh.numbers(DEFAULT_TABLE_ID)).toEqual([]);
    expect(await (await open('u2')).numbers(DEFAULT_TABLE_ID)).toEqual([7]);
  });
});
