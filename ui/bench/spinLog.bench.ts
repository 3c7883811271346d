// The spin log at the size a table reaches: 100,000 spins. Appending one spin costs the same on a log of 1,000
// and of 100,000 (one block written); reading the newest N costs in proportion to N (the blocks that hold them),
// so the last 1,000 read as fast from 100,000 spins as from 1,000. IndexedDB is fake-indexeddb here: the figures
// compare sizes with each other, the web view's own database is faster.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { bench, describe } from 'vitest';
import { DEFAULT_TABLE_ID, type LoggedSpin, type SpinLogStore, openSpinLogStore } from '../main/spinlog/store';

const spins = (count: number): LoggedSpin[] =>
  Array.from({ length: count }, (_, i) => ({ time: 1_700_000_000_000 + i * 30_000, game: 'g1', number: (i * 17) % 37, staked: i % 3 === 0 }));

async function logOf(count: number): Promise<SpinLogStore> {
  const store = await openSpinLogStore('bench', { indexedDB: new IDBFactory() });
  await store.append(DEFAULT_TABLE_ID, spins(count));
  return store;
}

const small = await logOf(1_000);
const large = await logOf(100_000);
const options = { time: 1000, warmupTime: 200 };

describe('append one spin', () => {
  bench('to a log of 1,000', () => small.append(DEFAULT_TABLE_ID, spins(1)), options);
  bench('to a log of 100,000', () => large.append(DEFAULT_TABLE_ID, spins(1)), options);
});

describe('read the newest numbers', () => {
  bench('last 1,000 of 1,000', () => small.numbers(DEFAULT_TABLE_ID, 1_000).then(() => {}), options);
  bench('last 1,000 of 100,000', () => large.numbers(DEFAULT_TABLE_ID, 1_000).then(() => {}), options);
  bench('last 10,000 of 100,000', () => large.numbers(DEFAULT_TABLE_ID, 10_000).then(() => {}), options);
  bench('all 100,000', () => large.numbers(DEFAULT_TABLE_ID).then(() => {}), options);
  bench('all 100,000 spins with their times (the export)', () => large.spins(DEFAULT_TABLE_ID).then(() => {}), options);
});
