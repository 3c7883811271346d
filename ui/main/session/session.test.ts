import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { coreEngines, coreSteps } from '../game/coreEngines';
import type { SpinEngine } from '../game/engine';
import { planStake } from '../game/stake';
import { createNativeCache } from '../predictors/nativeCache';
import { createTrackers } from '../predictors/trackers';
import { createSuiveuse } from '../suiveuse/engine';
import { RESET_TIME_KEY, SESSIONS_KEY, STATE_KEY, createSession } from './session';
import type { NewGameOptions, Session, SessionView } from '../game/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';

beforeAll(() => setLogSink(null));

const UID = 'player-1';

interface Setup {
  storage?: MemoryStorage;
  cloud?: FakeCloud;
  clock?: FakeClock;
  signedIn?: boolean;
  /** Engines of the afterSpin step (generators). */
  generators?: SpinEngine[];
}

/**
 * The core engines, with Suiveuse Pro's method, its stake and its slice of the record (the money rules of its
 * tracked numbers, without the tracking of the numbers that fall).
 */
function gameSteps(clock: FakeClock, session: () => Session, generators: SpinEngine[]) {
  const core = coreEngines();
  const { engine: suiveuse } = createSuiveuse({
    trackers: createTrackers(),
    cache: createNativeCache({ native: null, clock }),
    clock,
    random: () => 0.5,
    session,
  });
  const { name, methods, stake, record, restore, reset } = suiveuse;
  const proStake: SpinEngine = { name, methods, stake, record, restore, reset };
  return { steps: { ...coreSteps(core), afterSpin: generators }, alongside: [proStake], suiveuse };
}

async function open({ storage = new MemoryStorage(), cloud = new FakeCloud(), clock = new FakeClock(), signedIn = true, generators = [] }: Setup = {}) {
  const auth = new FakeAuth(signedIn ? { uid: UID } : null);
  const { steps, alongside, suiveuse } = gameSteps(clock, () => session, generators);
  const session = createSession({ storage, clock, cloud, auth, steps, alongside });
  const detach = session.attach();
  await clock.advance(0);
  const enable = (name: string) => session.toggleMethod(session.state.methods.findIndex((m) => m.name === name));
  const method = (name: string) => session.state.methods.find((m) => m.name === name)!;
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
    await clock.advance(0);
  };
  return { session, storage, cloud, clock, auth, detach, enable, method, play, suiveuse, s: session.state };
}

const game = (over: Partial<NewGameOptions> = {}): NewGameOptions => ({
  capital: 100,
  stopGain: 1000,
  stopLoss: -1000,
  chipIndex: 3, // 1 €
  keepHistory: false,
  // The progression's own stakes, beyond the 15 % a game starts with.
  limits: { totalStakeLimit: 1000 },
  ...over,
});
const noExtras = { playZero: false, playRepetition: false };

/** Euros the screen shows as staked on the next spin. */
function stakeShown(session: Session): number {
  let stake = 0;
  session.subscribe((view) => (stake = planStake(view.stake, view.state)))();
  return stake;
}

/** The numbers the screen shows as covered. */
function coveredAfter(session: ReturnType<typeof createSession>): Set<number> {
  let covered = new Set<number>();
  session.subscribe((view) => (covered = view.coveredNumbers))();
  return covered;
}

describe('a whole game', () => {
  it('plays "Douzaine Or" at 1 €: 20 loses 13 €, 5 wins at level 2, and a restart brings it all back', async () => {
    const { session, storage, cloud, clock, enable, play, s } = await open();
    await session.startNewGame(game({ stopGain: 10, stopLoss: -100 }));
    enable('Douzaine Or');
    expect(stakeShown(session)).toBe(13);

    await play(20);
    expect(s.capitalCurrent).toBe(87);
    expect(s.martingaleLevel).toBe(2);
    // 1 to 12, 0 and the repeated 20, two chips each.
    expect(stakeShown(session)).toBe(28);

    await play(5);
    expect(s.capitalCurrent).toBe(131);
    expect(s.history).toEqual([5, 20]);
    // The net of +31 passed the stop gain of 10: play pauses and the summary goes out once.
    expect(s.paused).toBe(true);
    expect(s.martingaleLevel).toBe(1);
    expect(cloud.callsOf('saveSessionToHistory')).toHaveLength(1);
    expect(cloud.callsOf('saveSessionToHistory')[0][1]).toMatchObject({ reason: 'stop-gain', spins: 2, profit: 31, capitalStart: 100, capitalEnd: 131, methodsUsed: ['Douzaine Or'] });
    await clock.advance(3000);

    for (const kept of [storage, new MemoryStorage()]) {
      const again = await open({ storage: kept, cloud });
      expect(again.s.history).toEqual([5, 20]);
      expect(again.s.capitalCurrent).toBe(131);
      expect(again.s.capitalOrigin).toBe(100);
      expect(again.s.chipIndex).toBe(3);
      // The money limits follow the game's own capital and stop loss, not the default game's.
      expect([again.s.limits.totalStakeLimit, again.s.limits.sessionLossMax]).toEqual([15, -100]);
      expect(again.s.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Douzaine Or']);
      expect(again.s.paused).toBe(true);
    }
  });

  it('saves on a first start where nothing is stored anywhere', async () => {
    const { storage, play } = await open();
    expect(storage.getItem(STATE_KEY)).toBeNull();
    await play(7);
    expect(storage.json(STATE_KEY).history).toEqual([7]);
  });

  it('never overwrites the stored state before it has been read', async () => {
    const storage = new MemoryStorage();
    storage.setItem(STATE_KEY, JSON.stringify({ history: [3, 2, 1], tour: 3, capitalCurrent: 250 }));
    const cloud = new FakeCloud();
    cloud.failLoad = true;
    const { s } = await open({ storage, cloud });
    expect(s.history).toEqual([3, 2, 1]);
    expect(s.capitalCurrent).toBe(250);
    expect(storage.json(STATE_KEY).capitalCurrent).toBe(250);
  });
});

describe('history limits', () => {
  const count = (k: number) => Array.from({ length: k }, (_, i) => i % 37);

  it.each([
    { limitHistory: true, maxHistorySize: 30, spins: 31, kept: 30 },
    { limitHistory: false, maxHistorySize: 50, spins: 501, kept: 500 },
    { limitHistory: true, maxHistorySize: 100, spins: 160, kept: 100 },
    { limitHistory: true, maxHistorySize: 250, spins: 260, kept: 250 },
  ])('limit $limitHistory/$maxHistorySize after $spins numbers keeps $kept, locally and in the cloud, across a restart', async ({ limitHistory, maxHistorySize, spins, kept }) => {
    const { session, storage, cloud, clock, play, s } = await open();
    await session.startNewGame(game({ limitHistory, maxHistorySize }));
    const numbers = count(spins);
    await play(...numbers);
    await clock.advance(60_000);
    expect(s.history).toHaveLength(kept);
    expect(s.history[0]).toBe(numbers.at(-1));
    expect(s.history.at(-1)).toBe(numbers[spins - kept]);
    expect(s.tour).toBe(spins);
    expect(storage.json(STATE_KEY).history).toEqual(s.history);
    const fromLocal = await open({ storage, signedIn: false });
    expect(fromLocal.s.history).toEqual(s.history);
    expect([fromLocal.s.limitHistory, fromLocal.s.maxHistorySize]).toEqual([limitHistory, maxHistorySize]);
    // A new machine: nothing stored locally, the game comes from the cloud copy.
    const fromCloud = await open({ cloud });
    expect(fromCloud.s.history).toEqual(s.history);
  });

  it('cycles 30 → 50 → 100 → 30, turns the limit back on, and a double click lifts it', async () => {
    const { session, s } = await open();
    const sizes = [];
    for (let i = 0; i < 4; i++) {
      session.cycleHistoryLimit();
      sizes.push(s.maxHistorySize);
    }
    expect(sizes).toEqual([100, 30, 50, 100]);
    session.removeHistoryLimit(50);
    expect([s.limitHistory, s.maxHistorySize]).toEqual([false, 50]);
    session.cycleHistoryLimit();
    expect([s.limitHistory, s.maxHistorySize]).toEqual([true, 50]);
  });
});

describe('local writes', () => {
  it('writes the local copy once for the changes made before the deferred write, and at once when the page closes', async () => {
    const storage = new MemoryStorage();
    const writes: string[] = [];
    const setItem = storage.setItem.bind(storage);
    storage.setItem = (key, value) => (key === STATE_KEY && writes.push(value), setItem(key, value));
    const waiting: (() => void)[] = [];
    const auth = new FakeAuth({ uid: UID });
    const clock = new FakeClock();
    const session = createSession({ storage, clock, cloud: new FakeCloud(), auth, deferLocalWrite: (write) => waiting.push(write) });
    session.attach();
    await clock.advance(0);
    for (const n of [1, 2, 3]) await session.onNumber(n);
    expect(writes).toEqual([]);
    waiting.splice(0).forEach((write) => write());
    expect(writes.map((text) => JSON.parse(text).history)).toEqual([[3, 2, 1]]);
    await session.onNumber(4);
    session.closePage();
    expect(JSON.parse(writes.at(-1)!).history).toEqual([4, 3, 2, 1]);
    waiting.splice(0).forEach((write) => write());
    expect(writes).toHaveLength(2);
  });
});

describe('undo and clear', () => {
  it('undo on an empty history does nothing; afterwards the capital stays', async () => {
    const { session, storage, enable, play, s } = await open();
    session.undoLastSpin();
    expect(s.tour).toBe(0);
    expect(storage.getItem(STATE_KEY)).toBeNull();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    await play(20, 30);
    const capital = s.capitalCurrent;
    session.undoLastSpin();
    expect(s.history).toEqual([20]);
    expect(s.tour).toBe(1);
    expect(s.capitalCurrent).toBe(capital);
    expect(storage.json(STATE_KEY).history).toEqual([20]);
  });

  it('clear keeps the capital, zeroes the counters and survives a restart', async () => {
    const { session, storage, cloud, clock, enable, method, play, s } = await open();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    await play(20, 20);
    expect(s.capitalCurrent).toBe(64);
    await session.clearHistory();
    expect(s).toMatchObject({ history: [], tour: 0, totalReturn: 0, martingaleLevel: 1, capitalCurrent: 64, lastCapital: 64, lastSpun: null });
    expect(method('Douzaine Or')).toMatchObject({ hits: 0, misses: 0, stakeSpent: 0, enabled: true });
    expect(cloud.callsOf('saveGameState').at(-1)).toEqual([UID, {}]);
    await clock.advance(3000);
    for (const kept of [storage, new MemoryStorage()]) {
      const again = await open({ storage: kept, cloud });
      expect(again.s.capitalCurrent).toBe(64);
      expect(again.s.history).toEqual([]);
    }
  });
});

describe('money rules through the spin handler', () => {
  it('classic progression stops at x3 for twelve numbers; with zero played the stake is 13 €', async () => {
    const { session, enable, play, s } = await open();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    const levels = [];
    for (const n of [20, 20, 20]) {
      await play(n);
      levels.push(s.martingaleLevel);
    }
    expect(levels).toEqual([2, 3, 3]);
    expect(s.capitalCurrent).toBe(100 - 12 - 24 - 36);

    // A new game keeps the enabled method.
    await session.startNewGame(game());
    await play(20);
    expect(s.capitalCurrent).toBe(87);
  });

  it('aggressive progression goes to x3 after one 13 € loss on a 13-number set', async () => {
    const { session, enable, play, s } = await open();
    await session.startNewGame(game({ ...noExtras, martingaleType: 'aggressive' }));
    enable('Diamant Zéro');
    await play(1);
    expect(s.capitalCurrent).toBe(87);
    expect(s.martingaleLevel).toBe(3);
  });

  it('a win that returns exactly the stake counts as a loss for the progression', async () => {
    const { session, enable, play, s } = await open();
    await session.startNewGame(game(noExtras));
    session.onCloudMethods([{ id: 'all', name: 'Tout sauf zéro', fixedNumbers: Array.from({ length: 36 }, (_, i) => i + 1) }]);
    enable('Tout sauf zéro');
    await play(5);
    expect(s.capitalCurrent).toBe(100);
    expect(s.martingaleLevel).toBe(2);
    expect(s.accumulatedLoss).toBe(36);
  });

  it('two methods on the winning number both pay, each on its own stake', async () => {
    const { session, enable, method, play, s } = await open();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    await play(1);
    enable('Suiveuse');
    expect(method('Suiveuse').followTarget).toBe(1);
    await play(5);
    // Douzaine Or stakes 12 and Suiveuse 14 around 1; both are paid 36.
    expect(s.capitalCurrent).toBe(100 + 24 + 72 - 26);
    expect(method('Douzaine Or').hits).toBe(2);
    expect(method('Suiveuse').hits).toBe(1);
    expect(s.totalReturn).toBe(36 * 3);
  });

  it('Suiveuse Pro keeps the level at x1 and pays its tracked chips', async () => {
    const { session, enable, play, suiveuse, s } = await open();
    await session.startNewGame(game(noExtras));
    session.applyState({ ...JSON.parse(JSON.stringify({ ...s, methods: [] })), trackedNumbers: [{ n: 30, chips: 2, tour: 0 }] });
    enable('Suiveuse Pro');
    enable('Douzaine Or');
    await play(20, 20);
    expect(s.martingaleLevel).toBe(1);
    expect(s.capitalCurrent).toBe(100 - 2 * 14);
    await play(30);
    expect(s.capitalCurrent).toBe(100 - 28 - 14 + 72);
    expect(suiveuse.view().tracked).toEqual([]);
    expect(s.martingaleLevel).toBe(1);
  });

  it('a Suiveuse enabled before any number plays nothing until it has a target', async () => {
    const { session, enable, method, play, s } = await open();
    await session.startNewGame(game(noExtras));
    enable('Suiveuse');
    expect(stakeShown(session)).toBe(0);
    await play(17);
    expect(method('Suiveuse')).toMatchObject({ hits: 0, misses: 0, followTarget: 17 });
    expect(s.capitalCurrent).toBe(100);
    expect(stakeShown(session)).toBe(14);
  });

  it.each([
    ['a Suiveuse without a target', 'Suiveuse'],
    ['SNIPER without targets', 'SNIPER'],
    ['Suiveuse Pro without tracked numbers', 'Suiveuse Pro'],
  ])('%s stakes nothing, even with zero and repetition on', async (_, name) => {
    const { session, enable, method, play, s } = await open();
    await session.startNewGame(game());
    enable(name);
    expect([stakeShown(session), [...coveredAfter(session)]]).toEqual([0, []]);
    await play(0);
    expect(method(name)).toMatchObject({ hits: 0, misses: 0, stakeSpent: 0 });
    expect([s.capitalCurrent, s.martingaleLevel]).toEqual([100, 1]);
  });

  it('while paused the number is recorded and gaps move, but money and level stay', async () => {
    const { session, enable, method, play, s } = await open();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    await play(20);
    session.togglePause();
    await play(25, 3);
    expect(s.history).toEqual([3, 25, 20]);
    expect(s.capitalCurrent).toBe(88);
    expect(s.martingaleLevel).toBe(2);
    expect(method('Douzaine Or')).toMatchObject({ hits: 0, misses: 1 });
    expect(s.gapCounters['Douzaine Or']).toBe(0);
    session.enterObservation();
    await play(4, 30);
    expect(s.observation).toEqual({ on: true, window: [30, 4], hitFlags: [false, true], hits: 1 });
    session.leaveObservation();
    expect([s.paused, s.martingaleLevel]).toEqual([false, 1]);
  });

  it('the stop loss pauses play and the summary is sent once per session', async () => {
    const { session, cloud, enable, play, s } = await open();
    await session.startNewGame(game({ ...noExtras, stopLoss: -30 }));
    enable('Douzaine Or');
    // −12, then level 2 cut to one chip a number by the 18 € left (−24): one chip a number cannot stay
    // within the 6 € left, so the game stops there.
    await play(20, 20);
    expect(s.paused).toBe(true);
    expect(s.capitalCurrent).toBe(76);
    await play(20);
    expect(s.capitalCurrent).toBe(76);
    session.togglePause();
    await play(30);
    expect(s.paused).toBe(true);
    expect(cloud.callsOf('saveSessionToHistory').map((c) => (c[1] as any).reason)).toEqual(['stop-loss']);
    expect(cloud.callsOf('saveSessionToHistory')[0][1]).toMatchObject({ profit: -24, capitalStart: 100, capitalEnd: 76 });
    // The spins held since moved no money: the new game adds no summary of the game that ended.
    await session.startNewGame(game());
    expect(cloud.callsOf('saveSessionToHistory')).toHaveLength(1);
  });
});

describe('what the screen is told', () => {
  it('gets one view per spin, taken after the generators that change it', async () => {
    let told: Session | null = null;
    // A generator of step 12 or 13: it changes a method and asks for a redraw within the spin.
    const generator: SpinEngine = {
      name: 'generator',
      afterSpin: ({ state }) => {
        state.methods[0].maxNumbers = state.tour;
        told!.changed();
      },
    };
    const { session, play } = await open({ generators: [generator] });
    told = session;
    const views: SessionView[] = [];
    session.subscribe((view) => views.push(view));
    views.length = 0;
    await play(5, 17);
    expect(views.map((v) => [v.state.tour, v.state.methods[0].maxNumbers])).toEqual([
      [1, 1],
      [2, 2],
    ]);
  });
});

describe('cloud hand-offs', () => {
  it('queues the result, the spin and the method statistics after the handler', async () => {
    const { session, cloud, clock, enable } = await open();
    await session.startNewGame(game(noExtras));
    enable('Douzaine Or');
    await session.onNumber(20);
    expect(cloud.callsOf('queuePNLEntry')).toEqual([]);
    await clock.advance(0);
    expect(cloud.callsOf('queuePNLEntry')).toEqual([[UID, -12]]);
    expect(cloud.callsOf('queueSpinRecord')).toEqual([[{ spinNumber: 20, active: true }, UID]]);
    expect(cloud.callsOf('queueMethodUpdate')[0][3]).toEqual({ hits: 0, misses: 1, totalReturn: 0, stakeSpent: 12, profit: -12, currentGap: 0, maxGap: 0 });
  });

  it('queues nothing without an enabled method, and no result entry for a zero result', async () => {
    const { cloud, play } = await open();
    await play(4);
    expect(cloud.calls.filter((c) => c.op.startsWith('queue'))).toEqual([]);
  });

  it('writes the cloud copy 3 s after the last save', async () => {
    const { cloud, clock, play } = await open();
    await play(1);
    await clock.advance(2000);
    await play(2);
    await clock.advance(2999);
    expect(cloud.callsOf('saveGameState')).toEqual([]);
    await clock.advance(1);
    expect(cloud.callsOf('saveGameState')).toHaveLength(1);
    expect((cloud.callsOf('saveGameState')[0][1] as any).history).toEqual([2, 1]);
  });

  it('a new game writes the reset copy with resetAt, resets the session stats and sends the old summary', async () => {
    const { session, cloud, clock, storage, enable, play } = await open();
    enable('Douzaine Or');
    await play(20);
    await session.startNewGame(game({ keepHistory: true }));
    const [, record] = cloud.callsOf('saveGameState').at(-1) as [string, any];
    expect(record).toMatchObject({ history: [20], tour: 1, capitalCurrent: 100, capitalOrigin: 100, bonusMultiplier: 1, trackedNumbers: [], resetAt: new Date(clock.now()).toISOString() });
    expect(cloud.callsOf('resetSessionAndStats')).toEqual([[UID]]);
    expect(cloud.callsOf('saveSessionToHistory')[0][1]).toMatchObject({ reason: 'new-game', spins: 1 });
    expect(storage.getItem(RESET_TIME_KEY)).toBeNull();
    await session.startNewGame(game());
    expect(storage.getItem(RESET_TIME_KEY)).toBe(String(clock.now()));
  });

  it('a sign-out ends the game for its account: its summary goes once, under the account signed out', async () => {
    const { session, cloud, auth, enable, play } = await open();
    await session.startNewGame(game());
    enable('Douzaine Or');
    await play(20);
    auth.signIn(null);
    session.closePage();
    const calls = cloud.callsOf('saveSessionToHistory');
    expect(calls).toHaveLength(1);
    expect(calls[0].slice(0, 2)).toMatchObject([UID, { reason: 'sign-out', profit: -13, capitalStart: 100, capitalEnd: 87 }]);
  });

  it('flushes the queue when the screen goes away', async () => {
    const { cloud, detach } = await open();
    detach();
    expect(cloud.callsOf('flushNow')).toEqual([[UID]]);
  });
});

describe('restoring and reconciling', () => {
  const saved = (over: Record<string, unknown> = {}) => ({ history: [9, 8, 7], tour: 3, capitalOrigin: 200, capitalCurrent: 180, currentSessionProfit: -20, ...over });

  it('applies defaults and keeps a local session profit over a zero from the record', async () => {
    const { session, s } = await open();
    session.applyState({ history: [1], currentSessionProfit: 12 });
    session.applyState({ history: [2, 1] });
    expect(s).toMatchObject({ currentSessionProfit: 12, capitalCurrent: 300, stopGain: 10, stopLoss: -100, playZero: true, maxHistorySize: 50, martingaleType: 'classic' });
    session.applyState({ history: [2, 1], currentSessionProfit: -4, paused: false });
    expect(s.currentSessionProfit).toBe(-4);
  });

  it('leaves the capital fields alone while the start dialog is open', async () => {
    const { session, s } = await open();
    session.setStartDialogOpen(true);
    session.applyState(saved({ stopGain: 50 }));
    expect([s.capitalOrigin, s.stopGain, s.capitalCurrent]).toEqual([300, 10, 180]);
  });

  it('prefers the cloud copy, but drops its session when it is older than the last reset here', async () => {
    const storage = new MemoryStorage();
    const cloud = new FakeCloud();
    cloud.stored.set(UID, saved({ resetAt: '2025-01-15T10:00:00.000Z' }));
    storage.setItem(STATE_KEY, JSON.stringify(saved({ history: [1] })));
    expect((await open({ storage, cloud })).s.history).toEqual([9, 8, 7]);

    storage.setItem(RESET_TIME_KEY, String(Date.parse('2025-01-15T11:00:00.000Z')));
    const { s } = await open({ storage, cloud });
    expect(s).toMatchObject({ history: [], tour: 0, currentSessionProfit: 0, capitalCurrent: 300, capitalOrigin: 300 });
  });

  it('takes the local copy when it holds spins of the same game that the cloud copy has not got yet', async () => {
    const storage = new MemoryStorage();
    const cloud = new FakeCloud();
    const first = await open({ storage, cloud });
    await first.session.startNewGame(game());
    await first.play(4, 5, 6);
    // Closed before the 3 s cloud delay: the cloud still holds the new game without its spins.
    const again = await open({ storage, cloud });
    expect(again.s.history).toEqual([6, 5, 4]);

    // A later game started elsewhere wins over an older local game with more spins.
    cloud.stored.set(UID, saved({ history: [1], tour: 1, resetAt: '2025-01-16T00:00:00.000Z' }));
    expect((await open({ storage, cloud })).s.history).toEqual([1]);
  });

  it('takes the local copy when a change made in its last seconds never reached the cloud, and sends it there', async () => {
    const storage = new MemoryStorage();
    const cloud = new FakeCloud();
    const first = await open({ storage, cloud });
    await first.session.startNewGame(game());
    await first.play(4);
    await first.clock.advance(3000);
    first.session.setRouletteType('lightning');
    // Closed within the 3 s delay: the cloud copy counts as many spins and has the old roulette.
    const again = await open({ storage, cloud });
    expect([again.s.history, again.s.rouletteType]).toEqual([[4], 'lightning']);
    await again.clock.advance(3000);
    expect(cloud.stored.get(UID)).toMatchObject({ tour: 1, rouletteType: 'lightning' });

    // The cloud copy took it: a change made elsewhere at the same spin count wins again.
    cloud.stored.set(UID, { ...cloud.stored.get(UID), rouletteType: 'classic' });
    expect((await open({ storage, cloud })).s.rouletteType).toBe('classic');
  });

  it('sends the waiting cloud copy at once when the screen goes away or the page closes', async () => {
    const { session, cloud, detach, play } = await open();
    await play(4);
    session.closePage();
    expect(cloud.callsOf('saveGameState')).toHaveLength(1);
    await play(5);
    detach();
    expect((cloud.callsOf('saveGameState')[1][1] as any).history).toEqual([5, 4]);
  });

  it('reads the local copy when the cloud holds only the cleared marker', async () => {
    const storage = new MemoryStorage();
    const cloud = new FakeCloud();
    cloud.stored.set(UID, { cleared: true });
    storage.setItem(STATE_KEY, JSON.stringify(saved()));
    expect((await open({ storage, cloud })).s.capitalCurrent).toBe(180);
  });

  it('follows remote changes that add spins and ignores echoes, stale resets, older games and the protected window', async () => {
    const { session, cloud, clock, s } = await open();
    const push = (record: Record<string, unknown>) => cloud.stateListeners.get(UID)!(record);
    await session.startNewGame(game());
    const thisGame = (over: Record<string, unknown> = {}) => saved({ resetAt: s.resetAt, ...over });
    push(thisGame());
    expect(s.history).toEqual([]);
    await clock.advance(30000);
    push(saved({ resetAt: '2025-01-01T00:00:00.000Z' }));
    push(saved());
    expect(s.history).toEqual([]);
    push(thisGame());
    expect(s.history).toEqual([9, 8, 7]);
    expect(s.lastCapital).toBe(100);
    push(thisGame({ history: [9, 8], capitalCurrent: 1 }));
    expect(s.capitalCurrent).toBe(180);
    push(thisGame({ history: [6, 9, 8, 7], tour: 4 }));
    expect(s.history).toEqual([6, 9, 8, 7]);
  });

  it('keeps spins the cloud never got when the listener then delivers its older copy; a later save replaces them', async () => {
    const storage = new MemoryStorage();
    const cloud = new FakeCloud();
    const first = await open({ storage, cloud });
    await first.session.startNewGame(game(noExtras));
    first.enable('Douzaine Or');
    await first.play(1, 2, 3);
    await first.clock.advance(4000);
    cloud.failSave = true;
    await first.play(4, 5, 6, 7, 8);
    await first.clock.advance(4000);
    const played = { history: [8, 7, 6, 5, 4, 3, 2, 1], capitalCurrent: first.s.capitalCurrent };
    expect(played.capitalCurrent).not.toBe(100);

    // Reloaded once the cloud is back: the restore takes the local copy, then the listener's first delivery.
    cloud.failSave = false;
    const again = await open({ storage, cloud });
    const older = cloud.stored.get(UID)!;
    const push = (record: Record<string, unknown>) => again.cloud.stateListeners.get(UID)!(structuredClone(record));
    push(older);
    expect(again.s).toMatchObject(played);
    await again.clock.advance(3000);
    const sent = cloud.stored.get(UID)!;
    expect(sent).toMatchObject({ history: played.history, capitalCurrent: played.capitalCurrent });
    push(sent);
    expect(again.s).toMatchObject(played);

    const cases: [string, Record<string, unknown>, boolean][] = [
      ['the copy from before the outage again', older, false],
      ['an older game with more spins', { ...sent, resetAt: '2025-01-01T00:00:00.000Z', history: [...sent.history as number[], 9], tour: 9 }, false],
      ['a later save of this game made elsewhere: a spin taken back', { ...sent, history: [7, 6, 5, 4, 3, 2, 1], tour: 7, capitalCurrent: 77, revision: (sent.revision as number) + 1 }, true],
      ['a game started elsewhere after this one', { ...sent, resetAt: '2025-02-01T00:00:00.000Z', history: [30], tour: 1, capitalCurrent: 55, revision: 1 }, true],
    ];
    for (const [what, record, applied] of cases) {
      const before = structuredClone({ history: again.s.history, capitalCurrent: again.s.capitalCurrent });
      push(record);
      const after = { history: again.s.history, capitalCurrent: again.s.capitalCurrent };
      expect(after, what).toEqual(applied ? { history: record.history, capitalCurrent: record.capitalCurrent } : before);
    }
  });

  it('merges the cloud methods delivered by the subscription', async () => {
    const { cloud, s } = await open();
    cloud.methodListener!([{ id: 'x', name: 'Cloud 13', fixedNumbers: [3, 'x', 40, 12], enabledDefault: true }]);
    expect(s.methods.at(-1)).toMatchObject({ name: 'Cloud 13', fixedNumbers: [3, 12], enabled: true, fromFirebase: true });
  });
});

describe('saved sessions', () => {
  it('keeps the newest 20 entries', async () => {
    const { session, storage, clock, play } = await open();
    await play(4, 5);
    for (let i = 0; i < 21; i++) {
      session.saveLocalSession();
      await clock.advance(1000);
    }
    const list = storage.json(SESSIONS_KEY);
    expect(list).toHaveLength(20);
    expect(list[0]).toMatchObject({ spins: 2, history: [5, 4], capitalStart: 300, methods: [] });
    expect(list[0].id).toBeGreaterThan(list[1].id);
    expect(session.sessions).toHaveLength(20);
  });
});
