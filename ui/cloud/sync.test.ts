import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetLogSink, setLogSink } from '../log';
import { cloudCopies, type CloudMethod } from '../main/game/record';
import { MemoryStorage } from '../main/testing/fakes';
import { LocalCloud } from './local';
import type { DocumentData } from './service';
import { KEPT_ENTRIES, PENDING_PNL_KEY, createCloudSync, type PnlEntry, type SyncMethod } from './sync';

// The clock and the flush timers are fake; LocalCloud's IndexedDB (fake-indexeddb) runs on the
// real setImmediate, so awaiting a cloud call needs no timer advance.
const START = 1_700_000_000_000;

let lines: { at: number; text: string }[];
const linesWith = (part: string) => lines.filter((line) => line.text.includes(part));

async function setup() {
  const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
  const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
  const storage = new MemoryStorage();
  // The game's own copies of its record, as the page hands them in.
  const sync = createCloudSync({ cloud, storage, copies: cloudCopies });
  const read = async (path: string) => (await cloud.admin.getDoc(`users/${uid}/${path}`)).data;
  const kept = (): PnlEntry[] | null => JSON.parse(storage.getItem(PENDING_PNL_KEY) ?? 'null');
  const pnlEntries = async () => {
    await cloud.settled();
    return (await cloud.getDocs(cloud.query(cloud.collection('users', uid, 'pnl_entries'), { orderBy: 'ts' }))).docs.map(
      (doc) => doc.data,
    );
  };
  return { cloud, storage, sync, uid, read, kept, pnlEntries };
}

function method(name: string, fields: Partial<CloudMethod> = {}): CloudMethod {
  return { name, kind: 'fixed13', fixedNumbers: [1, 2, 3], enabled: true, hits: 2, misses: 3, ...fields };
}

/** Entries of an earlier run, as page storage keeps them. */
function keptEntries(uid: string, count: number, firstValue = 1): PnlEntry[] {
  return Array.from({ length: count }, (_, i) => ({ uid, value: firstValue + i, ts: START - 100_000 + i }));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'], now: START });
  lines = [];
  setLogSink((_, args) => lines.push({ at: Date.now(), text: args.map(String).join(' ') }));
});

afterEach(() => {
  vi.useRealTimers();
  resetLogSink();
});

describe('saveGameState', () => {
  it('writes the spins the record keeps (200 here), the enabled methods and the defaults, replacing the document', async () => {
    const { sync, uid, read } = await setup();
    await sync.saveGameState(uid, { tour: 3 });
    await sync.saveGameState(uid, {
      history: Array.from({ length: 200 }, (_, i) => i % 37),
      tour: 200,
      lastSpun: 0,
      capitalOrigin: 300,
      stopLoss: -100,
      playZero: false,
      suiveuseTours: '7',
      bonusMultiplier: 50,
      methods: [method('A'), method('B', { enabled: false }), method('C', { id: 'c1', fromFirebase: true })],
      trackedNumbers: [{ n: 4 }, { n: 9, chips: 3, tour: 2 }],
      // An engine's slice, added after the game's keys.
      sniperMode: 'fixe',
    });
    const doc = (await read('gameData/currentState'))!;
    expect(Object.keys(doc).slice(-2)).toEqual(['sniperMode', 'updatedAt']);
    expect(doc.bonusMultiplier).toBeUndefined();
    expect(doc.history).toEqual(Array.from({ length: 200 }, (_, i) => i % 37));
    expect(doc).toMatchObject({
      tour: 200,
      lastSpun: 0,
      capitalOrigin: 300,
      capitalCurrent: 0,
      stopLoss: -100,
      martingaleLevel: 1,
      rouletteType: 'classic',
      playZero: false,
      playRepetition: true,
      suiveuseTours: 7,
      suiveuseMaxChips: 1,
      maxHistorySize: 50,
      lastCapital: 0,
      resetAt: null,
      trackedNumbers: [
        { n: 4, chips: 1, tour: 0 },
        { n: 9, chips: 3, tour: 2 },
      ],
    });
    expect((doc.methods as DocumentData[]).map((m) => m.name)).toEqual(['A', 'C']);
    expect((doc.methods as DocumentData[])[1]).toEqual({
      name: 'C',
      kind: 'fixed13',
      fixedNumbers: [1, 2, 3],
      enabled: true,
      hits: 2,
      misses: 3,
      stakeSpent: 0,
      currentGap: 0,
      maxGap: 0,
      lastHitTour: 0,
      followTarget: null,
      id: 'c1',
      fromFirebase: true,
    });
    expect(doc).not.toHaveProperty('bonusMultiplier');
    expect((doc.updatedAt as { toMillis(): number }).toMillis()).toBe(START);
  });

  // Long method names make the copies large: each row is sized so that one more grade is needed.
  it.each([
    ['30 spins, 20 methods, 50 tracked', 25, 40_000, { spins: 30, methods: 20, tracked: 50 }, '(30 spins, max 20 methods)'],
    ['20 spins, 10 methods, 20 tracked', 15, 70_000, { spins: 20, methods: 10, tracked: 20 }, '(20 spins, 10 methods)'],
  ])('reduces an over-size state to %s', async (_, count, nameLength, expected, logged) => {
    const { sync, uid, read } = await setup();
    await sync.saveGameState(uid, {
      history: Array.from({ length: 60 }, (_, i) => i % 37),
      methods: Array.from({ length: count }, (_, i) => method(`${i}`.padEnd(nameLength, 'x'))),
      trackedNumbers: Array.from({ length: 100 }, (_, n) => ({ n: n % 37 })),
    });
    const doc = (await read('gameData/currentState'))!;
    expect(doc.history).toHaveLength(expected.spins);
    expect((doc.methods as DocumentData[]).map((m) => (m.name as string)[0])).toEqual(
      Array.from({ length: Math.min(count, expected.methods) }, (_, i) => `${i}`[0]),
    );
    expect(doc.trackedNumbers).toHaveLength(expected.tracked);
    expect(linesWith('[Firestore] Document too large')).toHaveLength(1);
    expect(linesWith(logged)).toHaveLength(1);
  });

  it('falls back to the reduced record, then to the critical record', async () => {
    const { sync, uid, read } = await setup();
    const state = (count: number, nameLength: number) => ({
      history: Array.from({ length: 60 }, (_, i) => i % 37),
      tour: 60,
      capitalCurrent: 280,
      currentSessionProfit: -20,
      methods: Array.from({ length: count }, (_, i) => method(`${i}`.padEnd(nameLength, 'x'))),
    });

    await sync.saveGameState(uid, state(8, 150_000));
    const reduced = (await read('gameData/currentState'))!;
    expect(reduced).toMatchObject({ _truncated: true, tour: 60, capitalCurrent: 280, lastCapital: 280, trackedNumbers: [] });
    expect(reduced.history).toHaveLength(10);
    expect(reduced.methods).toHaveLength(5);
    expect(Object.keys((reduced.methods as DocumentData[])[0])).toEqual(['name', 'kind', 'enabled', 'hits', 'misses']);
    // Its original size is that of the 20-spin, 10-method copy: all eight methods are in it.
    expect(reduced._originalSize).toBeGreaterThan(8 * 150_000);
    expect(linesWith('Emergency reduction')).toHaveLength(1);

    await sync.saveGameState(uid, state(6, 200_000));
    const critical = (await read('gameData/currentState'))!;
    expect(Object.keys(critical).sort()).toEqual(
      ['_criticalTruncation', '_originalSize', 'capitalCurrent', 'currentSessionProfit', 'rouletteType', 'tour', 'updatedAt'].sort(),
    );
    expect(critical).toMatchObject({ _criticalTruncation: true, tour: 60, rouletteType: 'classic' });
    expect(linesWith('[Firestore] Cannot save state - even emergency state is too large')).toHaveLength(1);
  });

  it('writes only the cleared marker for an empty state', async () => {
    const { sync, uid, read } = await setup();
    await sync.saveGameState(uid, { tour: 5, history: [1, 2] });
    await sync.saveGameState(uid, {});
    const doc = (await read('gameData/currentState'))!;
    expect(Object.keys(doc).sort()).toEqual(['cleared', 'updatedAt']);
    expect(doc.cleared).toBe(true);
  });

  it('reports failed writes and reads to the caller, and reads back what it wrote', async () => {
    const { cloud, sync, uid } = await setup();
    expect(await sync.loadGameState(uid)).toBeNull();
    await sync.saveGameState(uid, { tour: 4 });
    expect(await sync.loadGameState(uid)).toMatchObject({ tour: 4 });
    cloud.setFailure('network', 2);
    await expect(sync.saveGameState(uid, { tour: 5 })).rejects.toMatchObject({ code: 'unavailable' });
    await expect(sync.loadGameState(uid)).rejects.toMatchObject({ code: 'unavailable' });
  });
});

describe('listeners', () => {
  it('delivers the game state and ends with null when access is refused', async () => {
    const { cloud, sync, uid } = await setup();
    const seen: (DocumentData | null)[] = [];
    sync.subscribeToGameState(uid, (state) => seen.push(state && { tour: state.tour }));
    await sync.saveGameState(uid, { tour: 1 });
    await cloud.settled();
    await cloud.signOut();
    expect(seen).toEqual([null, { tour: 1 }, null]);
    expect(linesWith('[Firebase] Subscription error: permission-denied')).toHaveLength(1);
    expect(linesWith('[Firebase] Permission denied - user may need to re-authenticate')).toHaveLength(1);
  });

  it('lists the cloud methods with their ids, and an empty list on an error', async () => {
    const { cloud, sync } = await setup();
    await cloud.admin.setDoc('methods/m1', { name: 'Cloud 1', kind: 'fixedCloud', fixedNumbers: [5], enabledDefault: false });
    const lists: DocumentData[][] = [];
    const received = new Promise<void>((resolve) =>
      sync.subscribeToMethods((list) => {
        lists.push(list);
        resolve();
      }),
    );
    await received;
    await cloud.signOut();
    expect(lists).toEqual([[{ id: 'm1', name: 'Cloud 1', kind: 'fixedCloud', fixedNumbers: [5], enabledDefault: false }], []]);
    expect(linesWith('[Firebase] Permission denied for methods - continuing with local data')).toHaveLength(1);
  });
});

describe('sessions and resets', () => {
  it('keeps one summary a game, the latest, with its time, and never rejects', async () => {
    const { cloud, sync, uid } = await setup();
    await sync.saveSessionToHistory(uid, { spins: 3, profit: 25, reason: 'stop-gain' }, 'game-1');
    await sync.saveSessionToHistory(uid, { spins: 12, profit: -4.5, reason: 'stop-loss' }, 'game-1');
    cloud.setFailure('permission-denied', 1);
    await expect(sync.saveSessionToHistory(uid, { spins: 1 }, 'game-2')).resolves.toBeUndefined();
    const sessions = (await cloud.getDocs(cloud.collection('users', uid, 'sessions'))).docs;
    expect(sessions).toHaveLength(1);
    expect(sessions[0].data).toMatchObject({ spins: 12, profit: -4.5, reason: 'stop-loss' });
    expect((sessions[0].data.createdAt as { toMillis(): number }).toMillis()).toBe(START);
    expect(linesWith('[Firebase] Error saving session:')).toHaveLength(1);
  });

  it('replaces both per-session documents, and rejects when it cannot', async () => {
    const { cloud, sync, uid, read } = await setup();
    await cloud.admin.setDoc(`users/${uid}/stats/current`, { totalSpins: 40, extra: true });
    await expect(sync.resetSessionAndStats(uid)).resolves.toBe(true);
    expect(await read('stats/current')).toMatchObject({ totalSpins: 0, tendance: { hot: [], cold: [], neutral: true } });
    expect(await read('stats/current')).not.toHaveProperty('extra');
    expect(await read('method_perso/currentSession')).toMatchObject({
      spins: [],
      methods: {},
      tendance: { direction: 'neutral', strength: 0, lastUpdate: null },
    });
    cloud.setFailure('permission-denied', 1);
    await expect(sync.resetSessionAndStats(uid)).rejects.toMatchObject({ code: 'permission-denied' });
    expect(linesWith('[Ravoline] Error resetting session:')).toHaveLength(1);
  });
});

describe('flush timing', () => {
  it('queues nothing and arms no timer for a value of 0 or without a uid', async () => {
    const { sync, uid, read } = await setup();
    sync.queuePNLEntry(uid, 0);
    sync.queuePNLEntry('', 2.5);
    expect(vi.getTimerCount()).toBe(0);
    await sync.flushNow(uid);
    expect(linesWith('Flushing batch')).toEqual([]);
    expect(await read('pnl_summary/current')).toBeNull();
  });

  it('flushes a single entry 5000 ms after it, each new entry restarting the wait', async () => {
    const { sync, uid } = await setup();
    sync.queuePNLEntry(uid, 1.5);
    vi.advanceTimersByTime(3000);
    sync.queuePNLEntry(uid, -1);
    vi.advanceTimersByTime(4999);
    expect(linesWith('Flushing batch')).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(linesWith('Flushing batch')).toEqual([{ at: START + 8000, text: '[Firebase] Flushing batch: 2 PNL entries' }]);
  });

  // The third pending entry shortens the wait to what is left of 5000 ms since the last flush
  // started, at most 1000 ms and at least 500 ms.
  it.each([
    ['no flush yet', null, 500],
    ['the last flush 4600 ms earlier', 4600, 500],
    ['the last flush 2000 ms earlier', 2000, 1000],
  ])('flushes the third entry with %s after its delay', async (_, sinceLastFlush, delay) => {
    const { sync, uid } = await setup();
    if (sinceLastFlush !== null) {
      sync.queuePNLEntry(uid, 1);
      await sync.flushNow(uid);
      vi.advanceTimersByTime(sinceLastFlush);
    }
    const queuedAt = Date.now();
    for (const value of [1, -1, 2]) sync.queuePNLEntry(uid, value);
    vi.advanceTimersByTime(delay - 1);
    expect(linesWith('Flushing batch: 3')).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(linesWith('Flushing batch: 3').map((line) => line.at)).toEqual([queuedAt + delay]);
  });
});

describe('flushBatch', () => {
  it('writes the profit summary in cents, and the entries reach the statistics list', async () => {
    const { sync, uid, read, pnlEntries } = await setup();
    for (const value of [0.1, 0.2, -1.005]) {
      sync.queuePNLEntry(uid, value);
      vi.advanceTimersByTime(10);
    }
    await sync.flushNow(uid);
    expect(vi.getTimerCount()).toBe(0);
    expect(await read('pnl_summary/current')).toMatchObject({
      recentEntries: [
        { value: 0.1, ts: START },
        { value: 0.2, ts: START + 10 },
        { value: -1, ts: START + 20 },
      ],
      lastBatchTotal: -0.7,
      lastBatchCount: 3,
    });
    expect(await pnlEntries()).toEqual([
      { ts: START, value: 0.1, bets: 1, wins: 1 },
      { ts: START + 10, value: 0.2, bets: 1, wins: 1 },
      { ts: START + 20, value: -1, bets: 1, wins: 0 },
    ]);
  });

  it('keeps a refused batch once, without retrying, and sends it with the next successful flush', async () => {
    const { cloud, sync, uid, kept, read, pnlEntries } = await setup();
    cloud.setFailure('permission-denied');
    sync.queuePNLEntry(uid, 2);
    vi.advanceTimersByTime(10);
    sync.queuePNLEntry(uid, -1);
    await sync.flushNow(uid);
    expect(linesWith('Batch write error')).toHaveLength(1);
    expect(linesWith('Retrying')).toEqual([]);
    expect(linesWith('PERMISSION-DENIED détecté')).toHaveLength(1);
    expect(kept()!.map((e) => e.value)).toEqual([2, -1]);

    // A second refused flush carries the kept entries again: still each once.
    vi.advanceTimersByTime(10);
    sync.queuePNLEntry(uid, 3);
    await sync.flushNow(uid);
    expect(kept()!.map((e) => e.value)).toEqual([2, -1, 3]);

    cloud.setFailure(null);
    await sync.flushNow(uid);
    expect(kept()).toBeNull();
    expect(((await read('pnl_summary/current'))!.recentEntries as DocumentData[]).map((e) => e.value)).toEqual([2, -1, 3]);
    expect((await pnlEntries()).map((e) => e.value)).toEqual([2, -1, 3]);
  });

  it('retries after 1000 ms and 2000 ms and keeps the last KEPT_ENTRIES entries when every attempt fails', async () => {
    expect(KEPT_ENTRIES).toBeGreaterThanOrEqual(1000); // a long game's outage loses nothing
    const { cloud, storage, sync, uid, kept } = await setup();
    storage.setItem(PENDING_PNL_KEY, JSON.stringify(keptEntries(uid, KEPT_ENTRIES - 5)));
    cloud.setFailure('network');
    for (let i = 0; i < 10; i++) sync.queuePNLEntry(uid, 100 + i);
    const flushed = sync.flushNow(uid);
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(2000);
    await flushed;
    expect(linesWith('Batch write error').map((line) => [line.at - START, line.text])).toEqual([
      [0, '[Firebase] Batch write error (attempt 1/3): unavailable'],
      [1000, '[Firebase] Batch write error (attempt 2/3): unavailable'],
      [3000, '[Firebase] Batch write error (attempt 3/3): unavailable'],
    ]);
    expect(linesWith('Retrying').map((line) => line.text)).toEqual([
      '[Firebase] Retrying in 1000ms...',
      '[Firebase] Retrying in 2000ms...',
    ]);
    expect(linesWith('All retry attempts failed')).toHaveLength(1);
    const values = kept()!.map((e) => e.value);
    expect(values).toHaveLength(KEPT_ENTRIES);
    expect(values.slice(0, 3)).toEqual([6, 7, 8]);
    expect(values.slice(-10)).toEqual(Array.from({ length: 10 }, (_, i) => 100 + i));
    expect(
      // Queued entries are kept as they come, so the oldest five were already dropped from the batch.
      linesWith(`[Firebase] Saved ${KEPT_ENTRIES} PNL entries to localStorage (total: ${KEPT_ENTRIES})`),
    ).toHaveLength(1);
  });

  it('delivers on a later attempt and removes the kept entries', async () => {
    const { cloud, storage, sync, uid, kept, read } = await setup();
    storage.setItem(PENDING_PNL_KEY, JSON.stringify(keptEntries(uid, 2)));
    cloud.setFailure('network', 2);
    sync.queuePNLEntry(uid, 5);
    const flushed = sync.flushNow(uid);
    await vi.advanceTimersByTimeAsync(3000);
    await flushed;
    expect(linesWith('Batch write error')).toHaveLength(2);
    expect(kept()).toBeNull();
    expect((await read('pnl_summary/current'))!.lastBatchCount).toBe(3);
  });

  it('leaves kept entries of another account in page storage', async () => {
    const { storage, sync, uid, kept, read } = await setup();
    const other = keptEntries('someone-else', 2);
    storage.setItem(PENDING_PNL_KEY, JSON.stringify([...other, ...keptEntries(uid, 1, 7)]));
    await sync.flushNow(uid);
    expect((await read('pnl_summary/current'))!.recentEntries).toEqual([{ value: 7, ts: START - 100_000 }]);
    expect(kept()).toEqual(other);
  });

  it('keeps the profit entries of a batch that fails unexpectedly', async () => {
    const { sync, uid, kept } = await setup();
    sync.queuePNLEntry(uid, 4);
    sync.queueMethodUpdate(uid, null as unknown as SyncMethod[], 3, {});
    await sync.flushNow(uid);
    expect(linesWith('ERREUR GLOBALE FIREBASE')).toHaveLength(1);
    expect(linesWith('Firebase non-bloquant')).toHaveLength(1);
    expect(kept()!.map((e) => e.value)).toEqual([4]);
  });

  it('sends only the latest method update', async () => {
    const { sync, uid, read } = await setup();
    sync.queueMethodUpdate(uid, [method('A')], 5, { hits: 1 });
    sync.queueMethodUpdate(uid, [method('B', { hits: 1, misses: 2, stakeSpent: 1.005 }), method('C', { hits: 0, misses: 0 })], 7, {
      hits: 9,
    });
    await sync.flushNow(uid);
    const doc = (await read('method_perso/currentSession'))!;
    expect(doc.lastSpin).toBe(7);
    expect(doc.stats).toEqual({ hits: 9 });
    expect(doc.methods).toEqual({
      B: { kind: 'fixed13', enabled: true, hits: 1, misses: 2, stakeSpent: 1, hitRate: '33.3' },
      C: { kind: 'fixed13', enabled: true, hits: 0, misses: 0, stakeSpent: 0, hitRate: 0 },
    });
  });

  it('sends only the last spin record, and only with a flush', async () => {
    const { cloud, sync, uid } = await setup();
    const call = vi.spyOn(cloud, 'call');
    for (const spinNumber of [12, 0, 33]) sync.queueSpinRecord({ spinNumber, active: true }, uid);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(10_000);
    expect(call).not.toHaveBeenCalled();

    sync.queuePNLEntry(uid, 1);
    expect(vi.getTimerCount()).toBe(1);
    await sync.flushNow(uid);
    expect(call.mock.calls).toEqual([['quintarRecordSpin', { spinNumber: 33, active: true }]]);
    await call.mock.results[0].value;
    await cloud.settled();
    const spins = (await cloud.getDocs(cloud.collection('users', uid, 'spins'))).docs;
    expect(spins.map((doc) => ({ spinNumber: doc.data.spinNumber, active: doc.data.active }))).toEqual([
      { spinNumber: 33, active: true },
    ]);
  });
});

describe('queues of two accounts', () => {
  it("sends an account's queued entries, method update and spin only under that account", async () => {
    const { cloud, sync, uid: ana, read, kept } = await setup();
    const call = vi.spyOn(cloud, 'call');
    sync.queuePNLEntry(ana, -7);
    sync.queueMethodUpdate(ana, [method('A')], 4, { hits: 1 });
    sync.queueSpinRecord({ spinNumber: 4, active: true }, ana);
    await cloud.signOut();
    const { uid: bob } = await cloud.createAccount('bob@example.org', 'mot-de-passe');
    sync.queuePNLEntry(bob, 2);
    await sync.flushNow(bob);
    const readBob = async (path: string) => (await cloud.admin.getDoc(`users/${bob}/${path}`)).data;
    expect((await readBob('pnl_summary/current'))!.recentEntries).toEqual([{ value: 2, ts: START }]);
    expect(await readBob('method_perso/currentSession')).toBeNull();
    expect(call).not.toHaveBeenCalled();

    // Ana's items wait for her: flushed while she is away they are kept for her, and sent when she is back.
    await sync.flushNow(ana);
    expect(kept()!.map((e) => [e.uid, e.value])).toEqual([[ana, -7]]);
    await cloud.signOut();
    await cloud.signIn('joueur@example.org', 'mot-de-passe');
    await sync.flushNow(ana);
    expect((await read('pnl_summary/current'))!.recentEntries).toEqual([{ value: -7, ts: START }]);
    expect(kept()).toBeNull();
  });
});

describe('entry ids', () => {
  it('keeps spins of the same time and value apart, and a repeated delivery still adds nothing', async () => {
    const { cloud, storage, sync, uid, kept, pnlEntries } = await setup();
    for (let i = 0; i < 3; i++) sync.queuePNLEntry(uid, -1);
    await sync.flushNow(uid);
    expect((await pnlEntries()).map((e) => e.value)).toEqual([-1, -1, -1]);

    // A refused entry is kept with its id; sent twice (a retry after a lost answer), it is still one entry.
    cloud.setFailure('permission-denied', 1);
    sync.queuePNLEntry(uid, -1);
    await sync.flushNow(uid);
    const refused = kept()!;
    expect(refused).toHaveLength(1);
    expect(refused[0].id).toEqual(expect.any(String));
    await sync.flushNow(uid);
    storage.setItem(PENDING_PNL_KEY, JSON.stringify([...refused, ...keptEntries(uid, 1, 5)]));
    await sync.flushNow(uid);
    storage.setItem(PENDING_PNL_KEY, JSON.stringify(keptEntries(uid, 1, 5)));
    await sync.flushNow(uid);
    expect((await pnlEntries()).map((e) => e.value)).toEqual([5, -1, -1, -1, -1]);
  });
});

describe('kept entries', () => {
  it('reads none from text it cannot parse, and logs it', async () => {
    const { storage, sync } = await setup();
    storage.setItem(PENDING_PNL_KEY, '{broken');
    expect(sync.loadPendingPnl()).toEqual([]);
    expect(linesWith('[Firebase] Failed to load from localStorage:')).toHaveLength(1);
  });

  it('does nothing without page storage', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const sync = createCloudSync({ cloud, storage: null, copies: cloudCopies });
    sync.savePendingPnl([{ uid: 'u', value: 1, ts: 1 }]);
    expect(sync.loadPendingPnl()).toEqual([]);
    expect(lines).toEqual([]);
  });
});
