// The globals (IDBKeyRange) as in the web view; each test opens its own empty databases.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { LocalCloud } from '../../cloud/local';
import type { CloudService, DocumentData } from '../../cloud/service';
import { resetLogSink, setLogSink } from '../../log';
import { DOCUMENTS_PER_BATCH, MIRROR_DELAY_MS, createLogMirror } from './mirror';
import { BLOCK_SIZE, DEFAULT_TABLE_ID, type LoggedSpin, type SpinLogStore, openSpinLogStore } from './store';

// The cloud (LocalCloud) and each machine's log live in fake IndexedDBs; a machine is its own factory.
let cloudFactory: IDBFactory;
let machine: IDBFactory;
let cloud: LocalCloud;
let uid: string;
let commits: number;

// Timers run when the test says so.
let pending: { at: number; run: () => void }[] = [];
let now = 0;
const timers = {
  setTimeout: (run: () => void, ms: number) => {
    const timer = { at: now + ms, run };
    pending.push(timer);
    return timer;
  },
  clearTimeout: (timer: unknown) => {
    pending = pending.filter((t) => t !== timer);
  },
};
async function advance(ms: number) {
  now += ms;
  for (const timer of pending.filter((t) => t.at <= now)) {
    pending = pending.filter((t) => t !== timer);
    timer.run();
  }
  for (let i = 0; i < 50; i++) await new Promise((r) => setTimeout(r, 0));
}

const spins = (count: number, offset = 0): LoggedSpin[] =>
  Array.from({ length: count }, (_, i) => ({ time: 1_700_000_000_000 + i, game: 'g1', number: (i * 5 + offset) % 37, staked: false }));

// Counts the batches committed, to see the writes grouped.
function counting(service: LocalCloud): CloudService {
  return new Proxy(service, {
    get(target, key, receiver) {
      if (key !== 'batch') return Reflect.get(target, key, receiver);
      return () => {
        const batch = target.batch();
        const commit = batch.commit.bind(batch);
        batch.commit = () => {
          commits += 1;
          return commit();
        };
        return batch;
      };
    },
  });
}

const openStore = (factory = machine) => openSpinLogStore(uid, { indexedDB: factory, now: () => 1_700_000_000_000 });
const mirrorOf = (store: SpinLogStore, restored?: () => void) =>
  createLogMirror({ cloud: counting(cloud), uid, store, timers, restored });
const cloudDoc = async (path: string): Promise<DocumentData | null> => (await cloud.admin.getDoc(path)).data;

beforeEach(async () => {
  setLogSink(null);
  cloudFactory = new IDBFactory();
  machine = new IDBFactory();
  cloud = new LocalCloud({ indexedDB: cloudFactory, hashIterations: 1000 });
  uid = (await cloud.createAccount('ana@example.org', 'secret-pass')).uid;
  commits = 0;
  pending = [];
});
afterEach(() => resetLogSink());

describe('the cloud copy of the spin log', () => {
  it('writes a document per block and one per table, a few seconds after the spins, in grouped batches', async () => {
    const store = await openStore();
    const mirror = mirrorOf(store);
    await store.append(DEFAULT_TABLE_ID, spins(3));
    mirror.changed();
    await store.append(DEFAULT_TABLE_ID, spins(1, 9));
    mirror.changed();
    await advance(MIRROR_DELAY_MS - 1);
    expect(commits).toBe(0);
    await advance(1);
    expect(commits).toBe(1);
    const block = await cloudDoc(`users/${uid}/spinLog/${DEFAULT_TABLE_ID}-0`);
    expect(block).toMatchObject({ table: DEFAULT_TABLE_ID, block: 0, numbers: [0, 5, 10, 9], games: ['g1', 'g1', 'g1', 'g1'] });
    expect(await cloudDoc(`users/${uid}/spinLogTables/${DEFAULT_TABLE_ID}`)).toMatchObject({ name: 'Table', count: 4 });

    // A long import: every block, a hundred documents a batch at most.
    const blocks = DOCUMENTS_PER_BATCH + 20;
    await store.append(DEFAULT_TABLE_ID, spins(BLOCK_SIZE * blocks));
    mirror.changed();
    await mirror.flushNow();
    expect(commits).toBe(1 + 2);
    const ids = await cloud.admin.listDocs(`users/${uid}/spinLog`);
    expect(ids.docs.length).toBe(blocks + 1);
    expect((await cloudDoc(`users/${uid}/spinLog/${DEFAULT_TABLE_ID}-${blocks}`))?.numbers).toHaveLength(4);
    expect((await cloudDoc(`users/${uid}/spinLogTables/${DEFAULT_TABLE_ID}`))?.count).toBe(BLOCK_SIZE * blocks + 4);

    // Nothing changed: nothing written.
    await mirror.flushNow();
    expect(commits).toBe(3);
  });

  it('keeps on this machine what the cloud refused, and sends it with the next change, also after a restart', async () => {
    const store = await openStore();
    const mirror = mirrorOf(store);
    await mirror.flushNow();
    cloud.setFailure('network');
    await store.append(DEFAULT_TABLE_ID, spins(2));
    await mirror.flushNow();
    expect((await cloudDoc(`users/${uid}/spinLog/${DEFAULT_TABLE_ID}-0`))?.numbers).toEqual([]);
    mirror.stop();
    store.close();

    cloud.setFailure(null);
    const again = await openStore();
    await mirrorOf(again).flushNow();
    expect((await cloudDoc(`users/${uid}/spinLog/${DEFAULT_TABLE_ID}-0`))?.numbers).toEqual([0, 5]);
  });

  it('brings the log back on a new machine instead of writing an empty one over it', async () => {
    const first = await openStore();
    await first.createTable('t2', 'Lightning', 1_700_000_100_000);
    await first.append(DEFAULT_TABLE_ID, spins(BLOCK_SIZE + 3));
    await first.append('t2', spins(4, 1));
    await mirrorOf(first).flushNow();

    const fresh = await openStore(new IDBFactory());
    let restored = 0;
    await mirrorOf(fresh, () => (restored += 1)).flushNow();
    expect(restored).toBe(1);
    expect(fresh.tables().map((t) => [t.id, t.name, t.count])).toEqual([
      [DEFAULT_TABLE_ID, 'Table', BLOCK_SIZE + 3],
      ['t2', 'Lightning', 4],
    ]);
    expect(await fresh.numbers('t2')).toEqual(await first.numbers('t2'));
    expect(await fresh.numbers(DEFAULT_TABLE_ID)).toEqual(await first.numbers(DEFAULT_TABLE_ID));
    expect((await cloudDoc(`users/${uid}/spinLogTables/${DEFAULT_TABLE_ID}`))?.count).toBe(BLOCK_SIZE + 3);
  });

  it("is the player's own: another account can neither read nor write it", async () => {
    const store = await openStore();
    await store.append(DEFAULT_TABLE_ID, spins(2));
    await mirrorOf(store).flushNow();

    await cloud.createAccount('bob@example.org', 'secret-pass');
    for (const attempt of [
      () => cloud.getDoc(cloud.doc('users', uid, 'spinLog', `${DEFAULT_TABLE_ID}-0`)),
      () => cloud.getDocs(cloud.collection('users', uid, 'spinLog')),
      () => cloud.getDocs(cloud.collection('users', uid, 'spinLogTables')),
      () => cloud.setDoc(cloud.doc('users', uid, 'spinLog', `${DEFAULT_TABLE_ID}-0`), { numbers: [] }),
    ]) {
      await expect(attempt()).rejects.toMatchObject({ code: 'permission-denied' });
    }
  });

  it('is deleted with the account data', async () => {
    const store = await openStore();
    await store.append(DEFAULT_TABLE_ID, spins(BLOCK_SIZE + 1));
    await mirrorOf(store).flushNow();
    expect((await cloud.admin.listDocs(`users/${uid}/spinLog`)).docs).toHaveLength(2);

    await cloud.call('deleteAccountData', {});
    expect((await cloud.admin.listDocs(`users/${uid}/spinLog`)).docs).toHaveLength(0);
    expect((await cloud.admin.listDocs(`users/${uid}/spinLogTables`)).docs).toHaveLength(0);
  });
});
