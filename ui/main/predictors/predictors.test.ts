// The trackers, the native cache and the adaptive models as engines of the main screen's session.
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { adaptiveEngine, createModels } from '../sniper/models/models';
import { coreEngines, coreSteps } from '../game/coreEngines';
import type { SpinEngine } from '../game/engine';
import { createSession } from '../session/session';
import type { NewGameOptions } from '../game/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, numbersIn } from '../testing/fakes';
import { FakeNative } from '../testing/native';
import { seededRandom } from '../testing/random';
import { quietGame } from '../testing/screen';
import { buildMainScreen } from '../wiring';

beforeAll(() => setLogSink(null));

const game = (over: Partial<NewGameOptions> = {}) => quietGame({ capital: 100000, chipIndex: 0, ...over });

async function open({ signedIn = true } = {}) {
  const clock = new FakeClock();
  const native = new FakeNative();
  const auth = new FakeAuth(signedIn ? { uid: 'player-1' } : null);
  const screen = buildMainScreen({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth, native, random: seededRandom(11) });
  const { session, actions, predictors } = screen;
  session.attach();
  await clock.advance(0);
  const enable = (name: string) => session.toggleMethod(session.state.methods.findIndex((m) => m.name === name));
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
    await clock.advance(0);
  };
  return { session, actions, ...predictors, clock, native, auth, enable, play, s: session.state };
}

describe('a long game through the spin handler', () => {
  it('refreshes the cache, keeps every model finite and every tracker within its bounds over 2,000 spins', async () => {
    // Signed out, so that the long game costs no cloud copies.
    const { session, clock, native, trackers, cache, models, enable, play, s } = await open({ signedIn: false });
    await session.startNewGame(game({ limitHistory: false }));
    enable('Douzaine Or');
    const random = seededRandom(2024);
    for (let i = 0; i < 2000; i++) {
      await session.onNumber(Math.floor(random() * 37));
      await clock.advance(300);
      // A player who plays on after each pause of the money limits (a run of losses, the session maximum).
      if (s.paused) session.leaveObservation();
    }
    await play();

    expect(s.tour).toBe(2000);
    expect(s.history).toHaveLength(500);
    for (const slot of ['markov', 'signature', 'heatmap', 'bias', 'advanced'] as const) expect(cache.results[slot]).not.toBeNull();
    // One refresh per second of play at most: 600 s of play, 5 calls each.
    const refreshes = native.names().filter((n) => n === 'get_markov_predictions').length;
    expect(refreshes).toBeGreaterThan(400);
    expect(refreshes).toBeLessThanOrEqual(601);
    const shortest = (name: string) => Math.min(...native.calls.filter((c) => c.name === name).map((c) => (c.args.history ?? c.args.spins).length));
    expect(['get_distance_heatmap', 'get_markov_predictions', 'get_advanced_predictions', 'get_signature_predictions', 'detect_bias_full'].map(shortest)).toEqual([10, 18, 18, 22, 50]);
    expect(native.calls.at(-1)!.args.history).toHaveLength(500);
    expect(cache.stats.numberGaps).toHaveLength(37);

    expect(numbersIn(models).every(Number.isFinite)).toBe(true);
    // Dealer changes found on the way soften the hit rate and restart the test; the detector counts on.
    expect(models.changeDetector.count).toBe(1999);
    expect(models.changeDetector.lastAlarm).toBeGreaterThan(0);

    expect(trackers.markov.totalTransitions).toBe(1999);
    expect(trackers.sequences.entries).toBe(1998);
    expect(trackers.signature.distances).toHaveLength(25);
    expect(trackers.signature.fastDistances).toHaveLength(5);
    const { learning } = trackers;
    expect(learning.totalSpins).toBe(2000);
    expect(learning.signatureDistances).toHaveLength(30);
    expect(learning.predictionHistory).toHaveLength(50);
    expect(learning.patternMemory.size).toBeLessThanOrEqual(37);
    for (const followers of learning.patternMemory.values()) expect(followers.length).toBeLessThanOrEqual(10);
    expect(models.calibration.history.length).toBeLessThanOrEqual(200);
    expect(numbersIn(trackers).every(Number.isFinite)).toBe(true);
  }, 120_000);
});

describe('the spin steps', () => {
  it('feeds the trackers and the learning from the second number and refreshes without waiting', async () => {
    const { session, trackers, native, play } = await open();
    native.holding = true;
    await play(17);
    expect(trackers.markov.totalTransitions).toBe(0);
    expect(trackers.learning.totalSpins).toBe(1);
    await play(...Array.from({ length: 14 }, (_, i) => i));
    // The refresh of the 10th number is still waiting for its answer: the spins went on without it, and
    // started no second refresh.
    expect(session.state.busy).toBe(false);
    expect(native.names()).toEqual(['get_distance_heatmap']);
    expect(trackers.markov.totalTransitions).toBe(14);
    expect(trackers.sequences.entries).toBe(13);
    expect(trackers.learning.signatureDistances).toHaveLength(14);
    native.release();
  });

  it('teaches the models the outcome with the numbers that were in play, before the outcome runs', async () => {
    const { session, models, enable, play, s } = await open();
    await session.startNewGame(game());
    await play(4); // nothing enabled: no outcome update
    expect(models.hitRate.observations).toBe(4);
    enable('Douzaine Or');
    await play(20, 5);
    expect([models.hitRate.alpha, models.hitRate.beta]).toEqual([3, 3]);
    expect(models.hitRate.expected).toBe(12 / 37);
    expect(models.sequentialTest.count).toBe(2);
    expect(models.changeDetector.count).toBe(2);
    expect(models.drawdown.peak).toBe(s.capitalCurrent); // a new high after the win
    expect(s.consecutiveWins).toBe(1);
  });

  it('leaves the models alone while only Suiveuse Pro plays', async () => {
    const { session, actions, models, enable, play } = await open();
    await session.startNewGame(game());
    actions.sniper!.setAutomatic(false);
    enable('Suiveuse Pro');
    await play(3, 8, 11);
    expect(models.hitRate.observations).toBe(4);
    expect(models.sequentialTest.count).toBe(0);
  });

  it('drops the classic progression back to x1 when the models find no edge', async () => {
    const { session, models, enable, play, s } = await open();
    await session.startNewGame(game({ chipIndex: 3 }));
    enable('Douzaine Or');
    // A long run of misses: logLR < 0 and the lower bound far below 12 ... 5 / 37.
    for (let i = 0; i < 12; i++) models.hitRate.update(false);
    models.sequentialTest.add(false, 12);
    await play(20);
    expect(s.martingaleLevel).toBe(1);
  });

  it('asks for the statistics 100 ms after an undo', async () => {
    const { session, clock, native, play } = await open();
    await play(1, 2, 3, 4, 5, 6);
    await clock.advance(100);
    native.clearCalls();
    session.undoLastSpin();
    await clock.advance(100);
    expect(native.calls).toEqual([{ name: 'calculate_all_stats', args: { history: [5, 4, 3, 2, 1] } }]);
  });
});

describe('resets', () => {
  async function played() {
    const opened = await open();
    await opened.session.startNewGame(game());
    opened.enable('Douzaine Or');
    const numbers = Array.from({ length: 40 }, (_, i) => (i * 11) % 37);
    await opened.play(...numbers);
    opened.models.malus.outcome('VOISINS', false, 90);
    return opened;
  }

  it('a new game resets the signature, the learning and every model, with the guard at the new capital', async () => {
    const { session, trackers, models } = await played();
    await session.startNewGame(game({ capital: 500, keepHistory: true }));
    expect(trackers.signature.distances).toEqual([]);
    expect(trackers.learning.totalSpins).toBe(0);
    expect(trackers.markov.totalTransitions).toBe(39);
    expect(models.hitRate.observations).toBe(4);
    expect(models.sequentialTest.count).toBe(0);
    expect(models.changeDetector.count).toBe(0);
    expect(models.malus.multiplier('VOISINS')).toBe(1);
    expect(models.drawdown.peak).toBe(500);
  });

  it('clearing the history resets the learning and the malus only', async () => {
    const { session, trackers, models } = await played();
    await session.clearHistory();
    expect(trackers.learning.totalSpins).toBe(0);
    expect(models.malus.multiplier('VOISINS')).toBe(1);
    expect(trackers.signature.distances).toHaveLength(25);
    expect(models.sequentialTest.count).toBe(40);
  });

  it('another account starts with nothing learnt and an empty cache', async () => {
    const { auth, clock, trackers, cache, models, play } = await played();
    await clock.advance(1000);
    await play(12);
    expect(cache.results.markov).not.toBeNull();
    auth.signIn({ uid: 'player-2' });
    await clock.advance(0);
    expect(trackers.markov.totalTransitions).toBe(0);
    expect(trackers.learning.totalSpins).toBe(0);
    expect(cache.results.markov).toBeNull();
    expect(models.sequentialTest.count).toBe(0);
  });

  it('a restored state moves the drawdown peak when it is missing or more than 30 % away', async () => {
    const { session, models } = await open();
    models.drawdown.reset(0);
    session.applyState({ capitalCurrent: 200 });
    expect(models.drawdown.peak).toBe(200);
    models.drawdown.update(150);
    session.applyState({ capitalCurrent: 250 }); // 50 from the peak: within 30 % of 250
    expect(models.drawdown).toMatchObject({ peak: 200, maxDrawdown: 0.25 });
    session.applyState({ capitalCurrent: 120 }); // 80 away: more than 36
    expect(models.drawdown).toMatchObject({ peak: 120, drawdown: 0, maxDrawdown: 0 });
  });
});

describe('Markov import action', () => {
  it('recounts the Markov table and the sequences from the history, dropping what came before', async () => {
    const { session, actions, trackers, play } = await open();
    await play(1, 2, 3);
    await session.clearHistory();
    await play(...Array.from({ length: 20 }, (_, i) => (i * 3) % 37));
    expect(trackers.markov.totalTransitions).toBe(2 + 19);
    actions.importSpins!();
    expect(trackers.markov.totalTransitions).toBe(19);
    expect(trackers.sequences.entries).toBe(18);
    expect(trackers.markov.successors(0)).toEqual([]);
  });
});

describe('the ghost spin', () => {
  it('teaches the models on the virtual set even when no method is enabled', async () => {
    const models = createModels(seededRandom(3));
    const virtualNumbers = [1, 2, 3, 4, 5, 6, 7];
    // Stands for SNIPER's targeting when the sequential test sends it to observation.
    const ghost: SpinEngine = { name: 'ghost targeting', targets: () => ({ targets: [], virtualNumbers }) };
    const clock = new FakeClock();
    const core = coreEngines();
    const session = createSession({
      storage: new MemoryStorage(),
      clock,
      cloud: new FakeCloud(),
      auth: new FakeAuth(),
      steps: { ...coreSteps(core), targets: [ghost], afterOutcome: [adaptiveEngine(models), core.outcomeRuns] },
    });
    session.attach();
    await clock.advance(0);
    for (const n of [30, 8, 3, 9]) await session.onNumber(n);
    // Targeting starts at the third number: 3 is in the set, 9 is not.
    expect([models.hitRate.alpha, models.hitRate.beta]).toEqual([3, 3]);
    expect(models.hitRate.expected).toBe(7 / 37);
    expect(models.sequentialTest.count).toBe(2);
    expect(models.changeDetector.count).toBe(2);
    expect(session.state.consecutiveLosses).toBe(0); // nothing was staked
  });
});
