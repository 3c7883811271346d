// The session through the real cloud sync on the embedded LocalCloud: what one machine saves, another
// signed in to the same account gets back.
import { IDBFactory } from 'fake-indexeddb';
import { beforeAll, describe, expect, it } from 'vitest';
import { LocalCloud } from '../cloud/local';
import { waitForAuth } from '../cloud/service';
import { createCloudSync } from '../cloud/sync';
import { setLogSink } from '../log';
import { createSession } from './session';
import { FakeClock, MemoryStorage } from './testing/fakes';

beforeAll(() => setLogSink(null));

async function eventually(check: () => boolean | Promise<boolean>) {
  for (let i = 0; i < 400; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  throw new Error('condition not reached');
}

async function machine(cloud: LocalCloud) {
  const storage = new MemoryStorage();
  const clock = new FakeClock();
  const session = createSession({
    storage,
    clock,
    cloud: createCloudSync({ cloud, storage }),
    auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
  });
  session.attach();
  await eventually(() => session.restored);
  return { session, clock, s: session.state };
}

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
    expect(first.s.capitalCurrent).toBe(131);
    expect(first.s.lastCapital).toBe(100);

    const second = await machine(cloud);
    expect(second.s.history).toEqual([5, 20]);
    expect(second.s.capitalCurrent).toBe(131);
    expect(second.s.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Douzaine Or']);

    await second.session.clearHistory();
    await second.clock.advance(3000);
    await eventually(async () => (await cloud.admin.getDoc(`users/${uid}/gameData/currentState`)).data?.cleared !== true);
    const third = await machine(cloud);
    expect(third.s.history).toEqual([]);
    expect(third.s.capitalCurrent).toBe(131);
  });
});
