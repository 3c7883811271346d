// SNIPER in the main screen's session: the automatic targeting of each spin with its trigger reuse, heat
// lock and sequential gate, the modes and switches, manual mode, dealer changes, resets, the memory and the
// slice SNIPER keeps in the saved game.
import { describe, expect, it } from 'vitest';
import { setDebugLogging } from '../../log';
import { captureLog } from '../testing/log';
import { isSniper, methodNumbers } from '../game/methods';
import { STATE_KEY } from '../session/persistence';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, numbersIn } from '../testing/fakes';
import { FakeNative } from '../testing/native';
import { seededRandom } from '../testing/random';
import { quietGame } from '../testing/screen';
import { emptyRecord } from '../../calibrationRecord';
import { calibration } from '../../stores';
import { LIMIT_RANGES } from '../game/lossLimits';
import { buildMainScreen } from '../wiring';
import { pocketAt } from '../../wheel';
import { DealerChangeDetector, throwVariance } from './dealer';
import { LEGACY_MEMORY_KEY, MEMORY_KEY, loadMemory } from './memory';
import { cleanTargets, sniperWarning } from './engine';
import { DEFAULT_MODE_WEIGHTS, SniperState, evaluate, openDealerProfile } from './state';

const { lines, logged } = captureLog({ debug: true });

async function open({ storage = new MemoryStorage(), seed = 5, native = null as FakeNative | null } = {}) {
  const clock = new FakeClock();
  const screen = buildMainScreen({
    storage,
    clock,
    cloud: new FakeCloud(),
    auth: new FakeAuth({ uid: 'player-1' }),
    native,
    random: seededRandom(seed),
  });
  const { session, predictors, sniper } = screen;
  session.attach();
  await clock.advance(0);
  await session.startNewGame(quietGame());
  const s = session.state;
  // Runs of misses are what these tests play: the automatic pause waits as long as a player may let it.
  s.limits.autoPauseAfterLosses = LIMIT_RANGES.autoPauseAfterLosses.max;
  const method = () => s.methods.find(isSniper)!;
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
  };
  /** A number SNIPER does not cover (and not the last one, which would reuse the targets). */
  const miss = () => [...Array(37).keys()].find((n) => !method().fixedNumbers.includes(n) && n !== s.lastSpun)!;
  const view = () => sniper.engine.view();
  return { ...screen, ...predictors, session, sniper, s, clock, storage, method, play, miss, view, actions: screen.actions.sniper!, screenActions: screen.actions };
}

describe('the automatic targeting', () => {
  it('enables SNIPER by itself from the third number, with its targets as the covered numbers', async () => {
    const { s, method, play, session } = await open();
    await play(5, 17);
    expect(method().enabled).toBe(false);
    await play(22);
    expect(method().enabled).toBe(true);
    expect(method().fixedNumbers.length).toBe(11);
    let covered: Set<number> = new Set();
    session.subscribe((v) => (covered = v.coveredNumbers))();
    expect([...covered].sort((a, b) => a - b)).toEqual([...method().fixedNumbers].sort((a, b) => a - b));
    expect(s.methods.filter((m) => m.enabled)).toHaveLength(1);
  });

  it('reuses the targets when the same number falls twice, without scoring or judging', async () => {
    const { sniper, method, play, miss } = await open();
    await play(5, 17, 22);
    const x = miss();
    await play(x);
    const before = { targets: [...method().fixedNumbers], hits: [...sniper.sniper.positionHits], streak: { ...sniper.sniper.streak } };
    await play(x);
    expect(method().fixedNumbers).toEqual(before.targets);
    expect(method().enabled).toBe(true);
    expect(sniper.sniper.positionHits).toEqual(before.hits);
    expect(sniper.sniper.streak).toEqual(before.streak);
    // A third time is still the same trigger; another number scores again.
    await play(x);
    expect(sniper.sniper.positionHits).toEqual(before.hits);
    await play(miss());
    expect(sniper.sniper.positionHits).not.toEqual(before.hits);
  });

  it('locks the winning targets for one spin, then scores again', async () => {
    const { sniper, method, play, miss, s } = await open();
    await play(5, 17, 22);
    await play(miss());
    const winning = [...method().fixedNumbers];
    await play(winning.find((n) => n !== s.lastSpun)!);
    expect(sniper.sniper.sessionWins).toBe(1);
    expect(sniper.heatLock).toEqual({ turns: 1, numbers: winning });
    expect(logged('[AUTO] 🔥 HEAT MODE v3.0: Gain')).toHaveLength(1);

    const hits = [...sniper.sniper.positionHits];
    await play(miss());
    expect(method().fixedNumbers).toEqual(winning);
    expect(sniper.sniper.positionHits).toEqual(hits);
    expect(logged(`[AUTO] 🔥 HEAT MODE: 1 tour(s) restant(s) sur ${winning.join(',')}`)).toHaveLength(1);

    await play(miss());
    expect(sniper.sniper.positionHits).not.toEqual(hits);
    expect(method().fixedNumbers).not.toEqual(winning);
    // That run judged what was played on the locked spin: a miss.
    expect([sniper.sniper.sessionWins, sniper.sniper.sessionLosses]).toEqual([1, 2]);
  });

  it('stakes every target during the warm-up, whatever the sequential test says', async () => {
    const { models, method, play, miss } = await open();
    await play(5, 17, 22);
    for (let i = 0; i < 5; i++) {
      models.sequentialTest.logLR = -5;
      await play(miss());
      expect(models.hitRate.observations).toBeLessThan(20);
      expect(method().fixedNumbers).toHaveLength(11);
      expect(method().enabled).toBe(true);
    }
    expect(logged('[SPRT v11.0] Warmup:')).toHaveLength(6);
    expect(logged('[SPRT v13.3] 👻 GHOST')).toEqual([]);
    expect(method().stakeSpent).toBe(5 * 11);
  });

  it('after the warm-up only watches when the test says chance, and judges the next number on that set', async () => {
    const { models, method, play, miss, s, view } = await open();
    await play(5, 17, 22);
    await play(miss());
    models.hitRate.alpha = 4;
    models.hitRate.beta = 20;
    models.sequentialTest.logLR = -5;
    const played = methodNumbers(method(), s).length * s.martingaleLevel;
    const x = miss();
    await play(x);
    // What SNIPER had staked on this spin is counted; it plays nothing next.
    expect(method().stakeSpent).toBe(11 + played);
    expect(method().fixedNumbers).toEqual([]);
    expect(methodNumbers(method(), s)).toEqual([]);
    expect(view().ghost).toBe(true);
    const ghost = logged('[SPRT v13.3] 👻 GHOST: H0 accepted (logLR=-5.000) → observation sans mise (virtual: ');
    expect(ghost).toHaveLength(1);
    const watched = ghost[0].split('virtual: ')[1].replace(')', '').split(',').map(Number);
    expect(watched).toHaveLength(11);
    expect(logged('[GHOST VIRTUAL]')).toEqual([]);

    // The next number is judged on the watched set: the models learn, the capital stays.
    const observations = models.hitRate.observations;
    const alpha = models.hitRate.alpha;
    const capital = s.capitalCurrent;
    models.sequentialTest.logLR = -5;
    const next = watched.find((n) => n !== x)!;
    await play(next);
    expect(models.hitRate.observations).toBe(observations + 1);
    expect(models.hitRate.alpha).toBe(alpha + 1);
    expect(s.capitalCurrent).toBe(capital);
    expect(logged(`[GHOST VIRTUAL] Spin ${next} | Virtual nums: ${watched.join(',')} | HIT ✅`)).toHaveLength(1);
  });

  it('goes on staking when the test is undecided, dropping the level when chance looks likely', async () => {
    const { models, method, play, miss, s } = await open();
    await play(5, 17, 22);
    await play(miss());
    models.hitRate.alpha = 2;
    models.hitRate.beta = 30;
    models.sequentialTest.logLR = -0.5;
    s.martingaleLevel = 3;
    await play(miss());
    expect(method().fixedNumbers).toHaveLength(11);
    expect(logged('[DEFENSIVE v12.2] ⚠️ STRONG RANDOM')).toHaveLength(1);
    expect(logged('[SPRT v11.0] UNDECIDED: betting live [DEFENSIVE]')).toHaveLength(1);
    expect(s.martingaleLevel).toBe(1);
  });
});

describe('the modes', () => {
  it('FIXE plays the count button, which cycles 5 → 6 → 7 → 5', async () => {
    const { actions, method, play, miss, session } = await open();
    actions.setMode('fixe');
    await play(5, 17, 22);
    expect(method().fixedNumbers).toHaveLength(5);
    actions.cycleCount();
    expect(method().maxNumbers).toBe(6);
    await play(miss());
    expect(method().fixedNumbers).toHaveLength(6);
    actions.cycleCount();
    actions.cycleCount();
    expect(method().maxNumbers).toBe(5);
    // The count is saved with the method.
    expect(session.state.methods.find(isSniper)!.maxNumbers).toBe(5);
  });

  it('🛡️ only watches until the test finds an edge, then plays 5 numbers', async () => {
    const { actions, models, method, play, miss } = await open();
    actions.setMode('bouclier');
    await play(5, 17, 22);
    expect(method().enabled).toBe(false);
    expect(logged('[SPRT v13.3] 👻 GHOST: 🛡️ warmup')).toHaveLength(1);

    models.hitRate.alpha = 10;
    models.hitRate.beta = 20;
    models.sequentialTest.logLR = 0;
    await play(miss());
    expect(method().enabled).toBe(false);
    expect(logged('[SPRT v13.3] 👻 GHOST: 🛡️ undecided')).toHaveLength(1);

    models.sequentialTest.logLR = 5;
    await play(miss());
    expect(method().enabled).toBe(true);
    expect(method().fixedNumbers).toHaveLength(5);
  });

  it('keeps the mode and the 👤 switch in the saved game', async () => {
    const storage = new MemoryStorage();
    const first = await open({ storage });
    first.actions.setMode('bouclier');
    first.actions.toggleDealerWatch();
    first.session.persistState();
    first.session.closePage();
    const saved = storage.json(STATE_KEY);
    expect(saved).toMatchObject({ sniperMode: 'bouclier', sniperDealerWatch: false });
    expect(saved.sniperDealerKey).toMatch(/^partie-/);

    const again = await open({ storage });
    again.session.applyState(saved);
    expect(again.view()).toMatchObject({ mode: 'bouclier', dealerWatch: false });
    expect(again.sniper.sniper.currentDealerKey).toBe(saved.sniperDealerKey);
    // A record without them leaves them as they are.
    again.session.applyState({ ...saved, sniperMode: 'turbo', sniperDealerWatch: undefined });
    expect(again.view()).toMatchObject({ mode: 'bouclier', dealerWatch: false });
  });

  it('AUTO-BET off: SNIPER waits for its switch, then a run follows every number', async () => {
    const { actions, method, play, session, s, view } = await open();
    actions.toggleAutomatic();
    expect(view().automatic).toBe(false);
    expect(logged('[AUTO-SNIPER] Mode DÉSACTIVÉ')).toHaveLength(1);
    await play(5, 17, 22);
    expect(method().enabled).toBe(false);
    session.toggleMethod(s.methods.findIndex(isSniper));
    await play(9);
    expect(method().fixedNumbers.length).toBe(11);
    expect(logged('[SNIPER] ✅ INJECTION KELLY FORCÉE:')).toHaveLength(1);
    expect(s.busy).toBe(false);
  });

  it('drops a number entered while "Générer" runs, and takes the next one', async () => {
    const { actions, method, play, session, s } = await open();
    await play(5, 17, 22);
    const generating = actions.generate();
    await session.onNumber(9);
    await generating;
    expect(s.history).toEqual([22, 17, 5]);
    expect(method().enabled).toBe(true);
    await play(9);
    expect(s.history[0]).toBe(9);
  });

  it('"Générer" asks for three numbers first', async () => {
    const { actions, method, play } = await open();
    await play(5, 17);
    await actions.generate();
    expect(logged('[SNIPER] Ajoute au moins 3 spins.')).toHaveLength(1);
    expect(method().enabled).toBe(false);
  });

  it('a fixed set or the AI switches AUTO-BET off', async () => {
    const { session, s, view, method, play } = await open();
    await play(5, 17, 22);
    session.toggleMethod(s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    expect(view().automatic).toBe(false);
    expect(method().enabled).toBe(false);
    await play(9);
    expect(method().enabled).toBe(false);
  });
});

describe('with the bet placement and the simulation', () => {
  it('"Miser" clicks the targets SNIPER just chose; the simulation plays SNIPER alone in automatic mode', async () => {
    const native = new FakeNative();
    const clicked: { x: number; y: number }[] = [];
    native.answers.click_at_position = (position) => {
      clicked.push(position);
      return null;
    };
    const numbers = Object.fromEntries([...Array(37).keys()].map((n) => [String(n), { x: 100 + n, y: 200 }]));
    calibration.set({ chips: { '0.1': { x: 5, y: 5 } }, numbers, doubler: null, clickDelay: 0.01 });
    const { session, s, screenActions, method, play, clock, view } = await open({ native });
    session.toggleMethod(s.methods.findIndex((m) => m.name === 'Douzaine Or'));
    expect(view().automatic).toBe(false);

    // The simulation's start: every method off, SNIPER on, targeting every spin.
    screenActions.simulation!.start();
    expect(s.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['SNIPER']);
    expect(view().automatic).toBe(true);
    screenActions.simulation!.stop();

    session.state.chipIndex = 0;
    await play(5, 17, 22);
    const placing = screenActions.betting!.placeBet();
    await clock.advance(10_000);
    expect(await placing).toMatchObject({ placed: true, numberClicks: 11 });
    expect(clicked[0]).toEqual({ x: 5, y: 5 });
    expect(clicked.slice(1).map((p) => p.x - 100).sort((a, b) => a - b)).toEqual([...method().fixedNumbers].sort((a, b) => a - b));
    calibration.set(emptyRecord());
  });
});

describe('the session', () => {
  it('"Nouvelle session" clears the outcomes and the models but keeps what was learnt', async () => {
    const { actions, sniper, models, play, miss } = await open();
    await play(5, 17, 22);
    for (let i = 0; i < 4; i++) await play(miss());
    const weights = { ...sniper.sniper.modeWeights };
    expect(sniper.sniper.sessionLosses).toBe(4);
    actions.newSession();
    expect(sniper.sniper).toMatchObject({ sessionWins: 0, sessionLosses: 0, streak: { wins: 0, losses: 0 }, recentResults: [] });
    expect(sniper.sniper.modeWeights).toEqual(weights);
    expect(sniper.sniper.coldStreak).toBe(4);
    expect(models.hitRate.observations).toBe(4);
    expect(logged('[SNIPER v11.0] Session fully reset (all modules)').length).toBeGreaterThan(0);
  });

  it('a new game opens a new dealer profile; the memory keeps the newest 20', async () => {
    const { session, sniper, clock } = await open();
    const keys = new Set<string>();
    for (let i = 0; i < 25; i++) {
      await clock.advance(60_000);
      await session.startNewGame(quietGame());
      keys.add(sniper.sniper.currentDealerKey);
      sniper.sniper.lastPredictions = [1];
      evaluate(sniper.sniper, 1, 10, 0, () => {});
    }
    expect(keys.size).toBe(25);
    expect(Object.keys(sniper.sniper.dealerProfiles)).toHaveLength(20);
    expect(Object.keys(sniper.sniper.dealerProfiles).at(-1)).toBe(sniper.sniper.currentDealerKey);
  });

  it('clearing the history forgets the heat lock and the last targets', async () => {
    const { session, sniper, method, play, miss, s } = await open();
    await play(5, 17, 22);
    await play(miss());
    await play(method().fixedNumbers.find((n) => n !== s.lastSpun)!);
    expect(sniper.heatLock).not.toBeNull();
    await session.clearHistory();
    expect(sniper.heatLock).toBeNull();
    expect(sniper.sniper.lastPredictions).toEqual([]);
  });

  it('plays 1,000 spins with valid targets and finite state', async () => {
    setDebugLogging(false);
    const { method, play, sniper, models, s } = await open({ seed: 17 });
    const random = seededRandom(3);
    for (let i = 0; i < 1000; i++) {
      await play(Math.floor(random() * 37));
      const targets = method().fixedNumbers;
      expect(cleanTargets(targets)).toEqual(targets);
      expect(targets.length).toBeLessThanOrEqual(12);
    }
    expect(numbersIn(sniper.sniper).every(Number.isFinite)).toBe(true);
    expect(numbersIn(models).every(Number.isFinite)).toBe(true);
    expect(s.tour).toBe(1000);
    // The time a loaded machine needs.
  }, 120_000);
});

describe('the outcome of a run', () => {
  const judged = (sniper: SniperState, hit: boolean) => {
    sniper.lastPredictions = [7];
    return evaluate(sniper, hit ? 7 : 8, 12, 0, () => {});
  };

  it('arms the recovery level after 5 misses in a row; two wins take one level off', () => {
    const sniper = new SniperState();
    for (let i = 0; i < 4; i++) judged(sniper, false);
    expect(sniper.recoveryLevel).toBe(0);
    judged(sniper, false);
    expect(sniper.recoveryLevel).toBe(4);
    expect(sniperWarning(sniper)).toBe('5x pertes - Attends 4 wins');
    judged(sniper, true);
    expect(sniper.recoveryLevel).toBe(4);
    judged(sniper, true);
    expect(sniper.recoveryLevel).toBe(3);
    // Still armed: a miss puts it back at the top.
    judged(sniper, false);
    expect(sniper.recoveryLevel).toBe(4);
    expect(sniperWarning(sniper)).toBe('1x pertes - Attends 4 wins');
    for (let i = 0; i < 6; i++) judged(sniper, true);
    expect(sniper.recoveryLevel).toBe(1);
    expect(sniperWarning(sniper)).toBe('1x pertes - Attends 2 wins');
    judged(sniper, true);
    judged(sniper, true);
    expect(sniper.recoveryLevel).toBe(0);
    expect(sniper.recoveryArmed).toBe(false);
    judged(sniper, false);
    expect(sniper.recoveryLevel).toBe(0);
  });

  it('stops the session at −15 and shows it first; the dealer quality follows its profile', () => {
    const sniper = new SniperState();
    openDealerProfile(sniper, 'partie-a');
    for (let i = 0; i < 3; i++) judged(sniper, true);
    for (let i = 0; i < 18; i++) judged(sniper, false);
    expect(sniper.sessionStopped).toBe(true);
    expect(lines()).toContain('[SNIPER v9.1] 🛑 SESSION LIMIT: -15 → STOP RECOMMANDÉ');
    expect(sniperWarning(sniper)).toBe('🛑 SESSION LIMIT ATTEINT - STOP RECOMMANDÉ');
    sniper.sessionStopped = false;
    sniper.recoveryLevel = 0;
    expect(sniper.dealerWinRate).toBe(14);
    expect(sniperWarning(sniper)).toBe('👤❌ MAUVAIS CROUPIER 14% wins');
    sniper.dealerProfiles['partie-a'] = { wins: 6, losses: 8 };
    judged(sniper, true);
    expect(sniper.dealerQuality).toBe('good');
    expect(sniperWarning(sniper)).toBe('👤✅ BON CROUPIER 47%');
  });

  it('resets the patterns after 10 losses with fewer than 3 wins', () => {
    const sniper = new SniperState();
    sniper.modeWeights.sector = 2;
    sniper.positionHits[3] = 1;
    for (let i = 0; i < 10; i++) judged(sniper, false);
    expect(lines()).toContain('[SNIPER v5.2] 🔃 PATTERN RESET: Mémoire réinitialisée');
    expect(sniper.modeWeights).toEqual({ ...DEFAULT_MODE_WEIGHTS, reverse: 1 });
    expect(sniper.positionHits.every((h) => h === 0)).toBe(true);
    expect([sniper.sessionWins, sniper.sessionLosses]).toEqual([0, 0]);
  });

  it('learns the weight of the mode that led, within its bounds', () => {
    const sniper = new SniperState();
    sniper.dominantMode = 'sector';
    for (let i = 0; i < 10; i++) judged(sniper, true);
    expect(sniper.modeWeights.sector).toBe(2.5);
    expect(sniper.focusMode).toBe('sector');
    expect(sniper.successByMode.sector).toBe(10);
    sniper.dominantMode = 'predictive';
    judged(sniper, false);
    expect(sniper.totalByMode).toMatchObject({ sector: 10 });
    expect('predictive' in sniper.modeWeights).toBe(false);
  });
});

describe('the memory', () => {
  const memory = (over: object) => JSON.stringify({ modeWeights: {}, followPatterns: {}, dealerProfiles: {}, successByMode: {}, totalByMode: {}, ...over });

  it('reads "sniperV4" then "sniperMemory": the older one wins where both hold a value', () => {
    const storage = new MemoryStorage();
    storage.setItem(MEMORY_KEY, memory({ modeWeights: { repeat: 2, sector: 2 }, followPatterns: { '4': { '9': 3 } }, totalByMode: { repeat: 7 } }));
    storage.setItem(LEGACY_MEMORY_KEY, memory({ modeWeights: { sector: 0.5 }, followPatterns: { '5': { '1': 1 } }, sequences: [1, 2] }));
    const sniper = new SniperState();
    loadMemory(storage, sniper);
    expect(sniper.modeWeights).toMatchObject({ repeat: 2, sector: 0.5, momentum: 1.2 });
    // Replaced, not merged.
    expect(sniper.followPatterns).toEqual({ '5': { '1': 1 } });
    expect(sniper.totalByMode.repeat).toBe(7);
    expect(lines()).toEqual(['[SNIPER v5.2] 📂 Mémoire chargée', '[SNIPER v5.0] 📂 Mémoire chargée']);
  });

  it('ignores a damaged "sniperV4" silently and logs a damaged "sniperMemory"', () => {
    const storage = new MemoryStorage();
    storage.setItem(MEMORY_KEY, '{not json');
    storage.setItem(LEGACY_MEMORY_KEY, '{"modeWeights":');
    const sniper = new SniperState();
    loadMemory(storage, sniper);
    expect(sniper.modeWeights).toEqual(DEFAULT_MODE_WEIGHTS);
    expect(lines()).toHaveLength(1);
    expect(lines()[0]).toMatch(/^\[SNIPER\] Erreur chargement: SyntaxError/);
  });

  it('skips values out of shape and bounds the weights', () => {
    const storage = new MemoryStorage();
    storage.setItem(
      MEMORY_KEY,
      memory({
        modeWeights: { repeat: 9, sector: 'x', mixed: -1 },
        followPatterns: { '4': { '9': 2, '40': 1, '3': -2 }, '77': { '1': 1 }, '5': 'x' },
        dealerProfiles: { a: { wins: 1, losses: 2 }, b: { wins: 'x' } },
        successByMode: { repeat: -3, sector: 4 },
      }),
    );
    const sniper = new SniperState();
    loadMemory(storage, sniper);
    expect(sniper.modeWeights).toMatchObject({ repeat: 2.5, sector: 1.3, mixed: 0.3 });
    expect(sniper.followPatterns).toEqual({ '4': { '9': 2 } });
    expect(sniper.dealerProfiles).toEqual({ a: { wins: 1, losses: 2 } });
    expect(sniper.successByMode).toMatchObject({ repeat: 0, sector: 4 });
  });

  it('is written when a judged run meets a history length of 5, and read by the next screen', async () => {
    const storage = new MemoryStorage();
    const { play, miss } = await open({ storage });
    await play(5, 17, 22);
    await play(miss());
    expect(storage.getItem(MEMORY_KEY)).toBeNull();
    await play(miss());
    const written = storage.json(MEMORY_KEY);
    expect(Object.keys(written)).toEqual(['modeWeights', 'followPatterns', 'dealerProfiles', 'successByMode', 'totalByMode']);
    expect(Object.keys(written.followPatterns)).toHaveLength(3);

    const next = await open({ storage });
    expect(next.sniper.sniper.followPatterns).toEqual(written.followPatterns);
  });
});

describe('a dealer change', () => {
  /** Numbers thrown the given distances apart round the wheel, from wheel position `from`. */
  const thrown = (steps: number[], from = 0) => {
    let position = from;
    return [pocketAt(position), ...steps.map((d) => pocketAt((position += d)))];
  };
  const newestFirst = (numbers: number[]) => [...numbers].reverse();

  it('is looked for from 20 numbers, against a baseline that follows slowly', () => {
    const detector = new DealerChangeDetector();
    const history = newestFirst(thrown(new Array(24).fill(1)));
    expect(detector.detectDealerChange(history.slice(0, 19), 19, 2)).toBe(false);
    expect(detector.baseline).toBeNull();
    expect(detector.detectDealerChange(history, 20, 2)).toBe(false);
    expect(detector.baseline).toEqual({ signature: 2, variance: 0 });
    expect(detector.detectDealerChange(history, 21, 4)).toBe(false);
    expect(detector.baseline!.signature).toBeCloseTo(2.2, 10);
    expect(detector.detectDealerChange(history, 22, null)).toBe(false);
  });

  it('needs both the signature and the spread to move, and then waits 15 numbers', () => {
    const detector = new DealerChangeDetector();
    const steady = newestFirst(thrown(new Array(19).fill(1)));
    const wild = newestFirst(thrown(Array.from({ length: 19 }, (_, i) => (i % 2 === 0 ? 1 : 17))));
    expect(throwVariance(steady)).toBe(0);
    expect(throwVariance(wild)).toBeCloseTo(64, 0);
    detector.detectDealerChange(steady, 20, 1);
    expect(detector.detectDealerChange(steady, 21, 9)).toBe(false);
    detector.baseline = { signature: 1, variance: 0 };
    expect(detector.detectDealerChange(wild, 22, 9)).toBe(true);
    expect(logged('[SNIPER v9.1] 🔄 Changement de croupier! Sig: 1.0 → 9.0 | Var: 0.0 → 6')).toHaveLength(1);
    detector.baseline = { signature: 1, variance: 0 };
    expect(detector.detectDealerChange(wild, 36, 9)).toBe(false);
    expect(detector.detectDealerChange(wild, 37, 9)).toBe(true);
  });

  /** 21 throws of one pocket, then throws of 17 pockets until SNIPER sees another dealer (or 40 spins). */
  async function changeDealer(opened: Awaited<ReturnType<typeof open>>) {
    const { play, models } = opened;
    await play(...thrown(new Array(20).fill(1)));
    const far = thrown(new Array(40).fill(17), 20).slice(1);
    for (const n of far) {
      models.malus.records.MARKOV.multiplier = 0.8;
      await play(n);
      if (logged('[SNIPER v9.1] 🔄 Changement de croupier!').length > 0) return true;
    }
    return false;
  }

  it('in automatic mode clears the streak, the malus and the learnt throws', async () => {
    const opened = await open();
    expect(await changeDealer(opened)).toBe(true);
    const { sniper, models, trackers } = opened;
    expect(sniper.sniper.streak).toEqual({ wins: 0, losses: 0 });
    expect(models.malus.multiplier('MARKOV')).toBe(1);
    expect(trackers.learning.signatureDistances).toEqual([]);
    expect(logged('[SNIPER AUTO] Reset session learning suite au changement de croupier')).toHaveLength(1);
    expect(logged('[SNIPER AUTO] Malus + Bayes reset pour nouveau croupier')).toHaveLength(1);
  });

  it('is not looked for with the 👤 switch off', async () => {
    const opened = await open();
    opened.actions.toggleDealerWatch();
    expect(opened.view().dealerWatch).toBe(false);
    expect(await changeDealer(opened)).toBe(false);
  });
});
