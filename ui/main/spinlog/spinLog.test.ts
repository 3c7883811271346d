// The spin log in the whole main screen (every engine, as wiring.ts builds it): what a game's spins, its
// clears and new games, a switch of table, the simulation, an undo and an import leave in the log.
// The log's database is fake-indexeddb's global one; each test plays as its own account.
import 'fake-indexeddb/auto';
import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetLogSink, setLogSink } from '../../log';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { quietGame } from '../testing/screen';
import { buildMainScreen } from '../wiring';
import { MEMORY_KEY, memoryOf } from '../sniper/memory';
import { DEALER_KEY } from '../sniper/tableMemory';
import { DEFAULT_TABLE_ID, SIMULATION_LOG_ID, openSpinLogStore } from './store';

let uid: string;
let account = 0;

async function open(storage = new MemoryStorage()) {
  const clock = new FakeClock();
  const screen = buildMainScreen({
    storage,
    clock,
    cloud: new FakeCloud(),
    auth: new FakeAuth({ uid, email: 'joueur@example.com' }),
    native: null,
    random: seededRandom(3),
  });
  screen.actions.sniper!.setAutomatic(false);
  const detach = screen.session.attach();
  const spinLog = screen.actions.spinLog!;
  const detachLog = spinLog.attach();
  const settle = async () => {
    await clock.advance(0);
    for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
  };
  await settle();
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await screen.session.onNumber(n);
    await settle();
  };
  const logged = async (table = DEFAULT_TABLE_ID) => (await spinLog.spanNumbers('all')) && readLog(table);
  return {
    ...screen,
    spinLog,
    clock,
    storage,
    play,
    settle,
    logged,
    close: () => {
      detachLog();
      detach();
    },
  };
}

// What the account's log holds, read as another page would (newest first).
async function readLog(table: string): Promise<number[]> {
  const store = await openSpinLogStore(uid);
  try {
    return await store.numbers(table);
  } finally {
    store.close();
  }
}

beforeEach(() => {
  uid = `player-${++account}`;
  setLogSink(null);
});
afterEach(() => resetLogSink());

describe('the spin log of the main screen', () => {
  it('keeps every number through "Effacer" and a new game, while the game forgets them', async () => {
    const screen = await open();
    await screen.play(17, 4);
    await screen.session.clearHistory();
    await screen.play(9);
    await screen.session.startNewGame(quietGame());
    await screen.play(0, 36);
    expect(screen.session.state.history).toEqual([36, 0]);
    expect(await screen.logged()).toEqual([36, 0, 9, 4, 17]);

    // Each game has its own id; the staked spins are marked.
    const store = await openSpinLogStore(uid);
    const spins = await store.spins(DEFAULT_TABLE_ID);
    store.close();
    expect(new Set(spins.map((s) => s.game)).size).toBe(2);
    expect(spins.every((s) => s.staked === false)).toBe(true);
    screen.close();
  });

  it("shows the new table's numbers after a switch and keeps the game's money; each table keeps its own", async () => {
    const screen = await open();
    await screen.play(1, 2, 3);
    const capital = screen.session.state.capitalCurrent;
    expect(await screen.spinLog.createTable('Lightning')).toBeNull();
    expect(screen.session.state.history).toEqual([]);
    await screen.play(30, 31);
    const lightning = get(screen.spinLog).tables.find((t) => t.name === 'Lightning')!;

    await screen.spinLog.switchTable(DEFAULT_TABLE_ID);
    expect(screen.session.state.history).toEqual([3, 2, 1]);
    expect(screen.session.state.capitalCurrent).toBe(capital);
    await screen.spinLog.switchTable(lightning.id);
    expect(screen.session.state.history).toEqual([31, 30]);
    expect(await readLog(DEFAULT_TABLE_ID)).toEqual([3, 2, 1]);
    expect(await readLog(lightning.id)).toEqual([31, 30]);
    expect(await screen.spinLog.createTable(' lightning ')).toBe('Une table porte déjà ce nom');
    screen.close();

    // The table played at comes back after a restart.
    const again = await open(screen.storage);
    expect(get(again.spinLog).tables.map((t) => t.name)).toEqual(['Table', 'Lightning']);
    await again.play(5);
    expect(await readLog(lightning.id)).toEqual([5, 31, 30]);
    again.close();
  });

  it("switches SNIPER's memory and the dealer's with the table, A → B → A, and keeps the game", async () => {
    const screen = await open();
    screen.actions.sniper!.setAutomatic(true);
    // The memories as the screen holds them: SNIPER's learned memory, the dealer profile counted, the
    // session learning's throws and the CUSUM over the throws.
    const held = () =>
      structuredClone({
        memory: memoryOf(screen.sniper.sniper),
        profile: screen.sniper.sniper.currentDealerKey,
        throws: screen.predictors.trackers.learning.signatureDistances,
        cusum: { ...screen.predictors.models.changeDetector },
      });
    const tableA = [7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5];
    const tableB = [1, 33, 20, 16, 14, 24, 31, 5, 9, 10, 22, 23, 18, 8, 29, 30, 7, 11, 28, 36, 12, 13, 35, 27];
    await screen.play(...tableA);
    const a = held();
    expect(a.memory.followPatterns).not.toEqual({});
    expect(a.cusum.count).toBeGreaterThan(0);
    const capital = screen.session.state.capitalCurrent;

    expect(await screen.spinLog.createTable('Lightning')).toBeNull();
    const b0 = held();
    // A table played for the first time starts from a new player's memory, with a new dealer (no profile counted).
    expect(b0.memory.followPatterns).toEqual({});
    expect(b0.memory.dealerProfiles).toEqual({});
    expect(b0.throws).toEqual([]);
    expect(b0.cusum.count).toBe(0);
    expect(screen.session.state.capitalCurrent).toBe(capital);
    expect(screen.storage.json(MEMORY_KEY)).toEqual(a.memory);
    const dealerA = screen.storage.json(DEALER_KEY);
    expect(dealerA.baseline).not.toBeNull();

    await screen.play(...tableB);
    const b = held();
    expect(b.memory).not.toEqual(a.memory);
    const lightning = get(screen.spinLog).current!.id;

    await screen.spinLog.switchTable(DEFAULT_TABLE_ID);
    expect(held()).toEqual(a);
    const dealerB = screen.storage.json(`${DEALER_KEY}:${lightning}`);
    expect(screen.storage.json(`${MEMORY_KEY}:${lightning}`)).toEqual(b.memory);
    await screen.spinLog.switchTable(lightning);
    expect(held()).toEqual(b);
    // A's dealer came back whole: written again on leaving, it is what was written the first time.
    expect(screen.storage.json(DEALER_KEY)).toEqual(dealerA);
    await screen.spinLog.switchTable(DEFAULT_TABLE_ID);
    expect(screen.storage.json(`${DEALER_KEY}:${lightning}`)).toEqual(dealerB);
    await screen.spinLog.switchTable(lightning);
    screen.close();

    // A restart at the table plays on with that table's SNIPER memory.
    const again = await open(screen.storage);
    expect(get(again.spinLog).current!.id).toBe(lightning);
    expect(memoryOf(again.sniper.sniper)).toEqual(b.memory);
    again.close();
  });

  it("puts the simulation's numbers in a log of their own that the player can drop, and an undo takes its spin back", async () => {
    const screen = await open();
    await screen.play(8);
    const simulation = screen.actions.simulation!;
    simulation.setTotal(10);
    simulation.start();
    for (let i = 0; i < 30; i++) await screen.clock.advance(1000);
    simulation.stop();
    await screen.settle();
    const simulated = await readLog(SIMULATION_LOG_ID);
    expect(simulated.length).toBeGreaterThan(0);
    expect(await readLog(DEFAULT_TABLE_ID)).toEqual([8]);

    await screen.play(12);
    screen.actions.undoSpin!();
    await screen.settle();
    expect(await readLog(DEFAULT_TABLE_ID)).toEqual([8]);

    await screen.spinLog.dropSimulationLog();
    expect(await readLog(SIMULATION_LOG_ID)).toEqual([]);
    screen.close();
  });

  it('imports checked numbers into the chosen table only after the confirmation, without touching the money', async () => {
    const screen = await open();
    const capital = screen.session.state.capitalCurrent;
    screen.spinLog.prepareImport('5\n7\n37\n9', 'newest-first');
    expect(await readLog(DEFAULT_TABLE_ID)).toEqual([]);
    await screen.spinLog.confirmImport();
    expect(await readLog(DEFAULT_TABLE_ID)).toEqual([5, 7, 9]);
    expect(screen.session.state.history).toEqual([5, 7, 9]);
    expect(screen.session.state.capitalCurrent).toBe(capital);
    expect(await screen.spinLog.spanNumbers(1000)).toEqual([5, 7, 9]);
    screen.close();
  });
});
