// The session through the real cloud sync on the embedded LocalCloud: what one machine saves, another
// signed in to the same account gets back.
import { IDBFactory } from 'fake-indexeddb';
import { beforeAll, describe, expect, it } from 'vitest';
import { LocalCloud } from '../../cloud/local';
import { waitForAuth } from '../../cloud/service';
import { createCloudSync } from '../../cloud/sync';
import { setLogSink } from '../../log';
import { STATE_KEY, parkedKey } from './persistence';
import { cloudCopies } from '../game/record';
import { createSession } from './session';
import { createStatsTab } from '../../settings/statsTab';
import { aggregateByRange } from '../../settings/stats';
import { get } from 'svelte/store';
import { addMoney } from '../../money';
import { FakeClock, MemoryStorage } from '../testing/fakes';

beforeAll(() => setLogSink(null));

async function eventually(check: () => boolean | Promise<boolean>) {
  for (let i = 0; i < 400; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  throw new Error('condition not reached');
}

/** One window: its own page storage and clock over the shared cloud. */
async function machine(cloud: LocalCloud, storage = new MemoryStorage()) {
  const clock = new FakeClock();
  const sync = createCloudSync({ cloud, storage, copies: cloudCopies });
  const session = createSession({
    storage,
    clock,
    cloud: sync,
    auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
  });
  const detach = session.attach();
  await eventually(() => session.restored);
  return { session, clock, storage, sync, detach, s: session.state };
}

const stateOf = async (cloud: LocalCloud, uid: string) => (await cloud.admin.getDoc(`users/${uid}/gameData/currentState`)).data;
const newGame = { capital: 100, stopGain: 10, stopLoss: -100, chipIndex: 3, keepHistory: false };

describe('session on the cloud sync', () => {
  it('a game played on one machine comes back on another, and a clear keeps the capital', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
    const first = await machine(cloud);
    await first.session.startNewGame({ capital: 100, stopGain: 10, stopLoss: -100, chipIndex: 3, keepHistory: false });
    first.session.toggleMethod(first.s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    await first.session.onNumber(20);
    await first.session.onNumber(5);
    await first.clock.advance(3000);
    await eventually(async () => ((await cloud.admin.getDoc(`users/${uid}/gameData/currentState`)).data?.history as number[])?.length === 2);
    // The copy's own echo changes nothing.
    expect(first.s.capitalCurrent).toBe(109);
    expect(first.s.lastCapital).toBe(100);

    const second = await machine(cloud);
    expect(second.s.history).toEqual([5, 20]);
    expect(second.s.capitalCurrent).toBe(109);
    expect(second.s.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Douzaine Or']);

    await second.session.clearHistory();
    await second.clock.advance(3000);
    await eventually(async () => (await cloud.admin.getDoc(`users/${uid}/gameData/currentState`)).data?.cleared !== true);
    const third = await machine(cloud);
    expect(third.s.history).toEqual([]);
    expect(third.s.capitalCurrent).toBe(109);
  });

  it('a second account on the same window gets its own game; the first one finds its game again', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const bob = await cloud.createAccount('bob@example.org', 'mot-de-passe');
    await cloud.admin.setDoc(`users/${bob.uid}/gameData/currentState`, { history: [7], tour: 1, capitalOrigin: 500, capitalCurrent: 500 });
    const ana = await cloud.createAccount('ana@example.org', 'mot-de-passe');
    const window = await machine(cloud);
    await window.session.startNewGame(newGame);
    window.session.toggleMethod(window.s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    await window.session.onNumber(20);
    expect(window.s.capitalCurrent).toBe(87);

    // Ana leaves before her cloud copy's delay is over; Bob signs in on the same window.
    await cloud.signOut();
    await cloud.signIn('bob@example.org', 'mot-de-passe');
    await eventually(() => window.session.restored && window.s.capitalCurrent === 500);
    expect(window.s.history).toEqual([7]);
    expect(window.s.methods.some((m) => m.enabled)).toBe(false);
    await window.clock.advance(5000);
    await window.session.onNumber(9);
    await window.clock.advance(3000);
    await eventually(async () => ((await stateOf(cloud, bob.uid))?.history as number[]).length === 2);
    expect(await stateOf(cloud, bob.uid)).toMatchObject({ history: [9, 7], capitalCurrent: 500 });
    expect((await stateOf(cloud, ana.uid))?.history).toEqual([]);
    expect(JSON.parse(window.storage.getItem(parkedKey(STATE_KEY, ana.uid))!).history).toEqual([20]);

    // Back to Ana: her spin, kept only on this machine, is there again.
    await cloud.signOut();
    await cloud.signIn('ana@example.org', 'mot-de-passe');
    await eventually(() => window.s.history[0] === 20);
    expect([window.s.capitalCurrent, window.s.history]).toEqual([87, [20]]);
    expect(window.s.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Douzaine Or']);
    window.detach();
  });

  it('a remote change is applied without being written back', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
    const first = await machine(cloud);
    const second = await machine(cloud);
    await first.session.onNumber(4);
    await first.clock.advance(3000);
    await eventually(() => second.s.history[0] === 4);
    const writes: unknown[] = [];
    const write = cloud.setDoc.bind(cloud);
    cloud.setDoc = (ref, data, options) => (writes.push(ref.path), write(ref, data, options));
    await second.clock.advance(10_000);
    await first.clock.advance(10_000);
    await cloud.settled();
    expect(writes).toEqual([]);
    expect((await stateOf(cloud, uid))?.history).toEqual([4]);
    first.detach();
    second.detach();
  });

  it('spins played through an outage of the cloud all come back after a reload, and reach the cloud then', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
    const storage = new MemoryStorage();
    const first = await machine(cloud, storage);
    await first.session.startNewGame(newGame);
    first.session.toggleMethod(first.s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    for (const n of [1, 2, 3]) await first.session.onNumber(n);
    await first.clock.advance(4000);
    await eventually(async () => ((await stateOf(cloud, uid))?.history as number[])?.length === 3);
    cloud.setFailure('network');
    for (const n of [4, 5, 6, 7, 8]) await first.session.onNumber(n);
    await first.clock.advance(4000);
    first.detach();
    const played = { history: [8, 7, 6, 5, 4, 3, 2, 1], capitalCurrent: first.s.capitalCurrent };

    cloud.setFailure(null);
    const again = await machine(cloud, storage);
    await cloud.settled();
    expect(again.s).toMatchObject(played);
    await again.clock.advance(3000);
    await eventually(async () => ((await stateOf(cloud, uid))?.history as number[])?.length === 8);
    expect(await stateOf(cloud, uid)).toMatchObject(played);
    expect(again.s).toMatchObject(played);
    again.detach();
  });

  it('a cloud copy that could not be read is never replaced by a default game', async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
    await cloud.admin.setDoc(`users/${uid}/gameData/currentState`, { history: [3, 2, 1], tour: 3, capitalCurrent: 250, resetAt: '2025-01-01T00:00:00.000Z' });
    cloud.setFailure('network');
    const window = await machine(cloud);
    expect(window.s.history).toEqual([]);
    await window.session.onNumber(30);
    await window.clock.advance(3000);
    await cloud.settled();
    expect(await stateOf(cloud, uid)).toMatchObject({ history: [3, 2, 1], capitalCurrent: 250 });
    expect(JSON.parse(window.storage.getItem(STATE_KEY)!).history).toEqual([30]);

    // The read is tried again in the background and its game comes back.
    cloud.setFailure(null);
    await window.clock.advance(5000);
    await eventually(() => window.s.capitalCurrent === 250);
    expect(window.s.history).toEqual([3, 2, 1]);
    window.detach();
  });

  it("the statistics tab's cards, extremes, chart and today's figure are the sums of the games played", async () => {
    const cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1 });
    const { uid } = await cloud.createAccount('joueur@example.org', 'mot-de-passe');
    const window = await machine(cloud);
    const { session, s, clock } = window;
    const results: number[] = [];
    // Each game a minute long: a game is known by the time it started.
    const playGame = async (...numbers: number[]) => {
      for (const n of numbers) await session.onNumber(n);
      await clock.advance(60_000);
      results.push(s.currentSessionProfit);
    };

    // A win passing the stop gain (+23), played on to a loss (+10, the stop gain again): the game counts once,
    // with its final result.
    await session.startNewGame({ ...newGame, stopGain: 5 });
    session.toggleMethod(s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    await session.onNumber(5);
    expect(s.paused).toBe(true);
    session.togglePause();
    await playGame(20);
    // A losing game ended by a new game, then one ended by a clear, then one ended by the window closing
    // (the method stays on from game to game).
    await session.startNewGame(newGame);
    await playGame(20, 30);
    await session.startNewGame(newGame);
    await playGame(20, 7);
    await session.clearHistory();
    await playGame(3);
    session.closePage();
    await cloud.settled();
    expect(results).toEqual([10, -27, 9, 23]);

    const tab = createStatsTab({ cloud, storage: null, now: () => new Date() });
    const stop = tab.start(uid);
    await eventually(() => get(tab.state).games !== null);
    const shown = get(tab.state);
    stop();
    expect(shown.games!.map((g) => g.value).sort((a, b) => a - b)).toEqual([...results].sort((a, b) => a - b));
    expect(shown.summary).toMatchObject({
      won: results.filter((r) => r > 0).length,
      lost: results.filter((r) => r < 0).length,
      best: { value: Math.max(...results) },
      worst: { value: Math.min(...results) },
    });
    expect(shown.today).toBe(addMoney(...results));
    expect(aggregateByRange(shown.games!, 'day').map((p) => p.value)).toEqual([addMoney(...results)]);
    window.detach();
  });
});
