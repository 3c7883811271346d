import type { StakePlan } from '../game/engine';
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import type { NativeClient } from '../../native';
import type { LimitsView } from './limits';
import { computeAlerts } from '../components/panels';
import type { NewGameOptions } from '../game/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { type ScreenActions, buildMainScreen } from '../wiring';

beforeAll(() => setLogSink(null));

/** The page's own main screen (every engine of the wiring) over fakes, with "Douzaine Or" at 1 € and no extras. */
async function playing(over: Partial<NewGameOptions> = {}, native: NativeClient | null = null) {
  const clock = new FakeClock();
  const cloud = new FakeCloud();
  const { session, actions } = buildMainScreen({
    storage: new MemoryStorage(),
    clock,
    cloud,
    auth: new FakeAuth({ uid: 'player-1' }),
    native,
  });
  session.attach();
  await clock.advance(0);
  await session.startNewGame({
    capital: 1000,
    stopGain: 1000,
    stopLoss: -1000,
    chipIndex: 3,
    keepHistory: false,
    playZero: false,
    playRepetition: false,
    ...over,
  });
  session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
  let view: LimitsView = { notice: null, lossBanner: null, edgeLevel: null };
  let undoAvailable = false;
  let plan: StakePlan = { contributions: [] };
  session.subscribe((v) => {
    plan = v.stake;
    view = v.engines.limits!;
    undoAvailable = v.engines.undo!.available;
  });
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
    await clock.advance(0);
  };
  return { session, actions: actions as Required<ScreenActions>, cloud, play, s: session.state, limits: () => view, stake: () => plan, undoAvailable: () => undoAvailable };
}

describe('the loss-management fields', () => {
  it('keeps the limit it had when a value is refused', async () => {
    const { session, s } = await playing();
    expect(session.setLimit('martingaleMax', 20)).toBe('Martingale max : un nombre entier de 2 à 15');
    expect(s.limits.martingaleMax).toBe(4);
    expect(session.setLimit('martingaleMax', 6)).toBeNull();
    expect(s.limits.martingaleMax).toBe(6);
  });
});

describe('money limits on the screen', () => {
  it('shows the loss banner at the alert and enters observation mode at the automatic pause', async () => {
    const { session, play, s, limits, actions } = await playing();
    session.setLimit('alertAfterLosses', 2);
    session.setLimit('autoPauseAfterLosses', 3);
    session.setLimit('sessionLossMax', -1000);

    await play(20);
    expect(limits().lossBanner).toBeNull();
    await play(20);
    expect(limits().lossBanner).toEqual({ losses: 2, level: 3, profit: -36, observing: false });

    actions.dismissLossBanner();
    expect(limits().lossBanner).toBeNull();
    await play(20);
    expect(s.paused).toBe(true);
    expect(s.observation.on).toBe(true);
    expect(limits().notice).toBe('Pause auto après 3 pertes consécutives');
    // Dismissed for this run of losses only.
    expect(limits().lossBanner).toBeNull();

    const capital = s.capitalCurrent;
    await play(20);
    expect(s.capitalCurrent).toBe(capital);
    expect(s.observation.window).toEqual([20]);

    session.leaveObservation();
    expect(limits().notice).toBeNull();
    await play(5, 20, 20);
    expect(limits().lossBanner).toMatchObject({ losses: 2, observing: false });
  });

  it('pauses at the session loss maximum like at the stop loss, and says so', async () => {
    const { session, play, s, limits, cloud } = await playing();
    session.setLimit('sessionLossMax', -20);
    await play(20);
    // Level 2 cut to one chip a number (12 €) is still beyond the 8 € left: play pauses within the limit.
    expect(s.currentSessionProfit).toBe(-12);
    expect(s.paused).toBe(true);
    expect(s.martingaleLevel).toBe(1);
    expect(limits().notice).toBe("Perte session max : une mise d'au moins 12,00 € dépasse les 8,00 € restants avant −20,00 €");
    session.setLimit('sessionLossMax', -24);
    session.togglePause();
    await play(20);
    expect(s.currentSessionProfit).toBe(-24);
    expect(limits().notice).toBe('Perte session max atteinte : −24,00 €');
    // The game is summarized at each stop, under its one id, with its result then.
    const calls = cloud.callsOf('saveSessionToHistory');
    expect(calls.map(([, summary]) => (summary as { reason: string; profit: number }))).toMatchObject([
      { reason: 'stop-loss', profit: -12 },
      { reason: 'stop-loss', profit: -24 },
    ]);
    expect(calls[0][2]).toBe(calls[1][2]);
  });

  it('says why play paused at the stop gain, until play goes on', async () => {
    const { session, play, limits } = await playing({ stopGain: 10 });
    await play(5);
    expect(limits().notice).toBe('Objectif atteint : +24,00 €');
    session.togglePause();
    expect(limits().notice).toBeNull();
    session.togglePause();
    expect(limits().notice).toBeNull();
  });

  it('says the stop loss is reached, and the alerts no longer call it near', async () => {
    const { play, s, limits, stake } = await playing({ stopLoss: -30 });
    await play(20, 20);
    expect(limits().notice).toBe("Stop loss : une mise d'au moins 12,00 € dépasse les 6,00 € restants avant −30,00 €");
    const capitalAlerts = computeAlerts(s, undefined, stake()).filter((a) => a.method === 'Capital');
    expect(capitalAlerts).toEqual([{ type: 'danger', method: 'Capital', message: 'Stop loss atteint ! (-24,00 €)' }]);
  });
});

describe('the full undo of the last spin', () => {
  /** Everything a spin moves that the undo must put back. */
  const game = (s: Awaited<ReturnType<typeof playing>>['s']) =>
    structuredClone({
      history: s.history,
      tour: s.tour,
      lastSpun: s.lastSpun,
      paused: s.paused,
      capitalCurrent: s.capitalCurrent,
      capitalMin: s.capitalMin,
      capitalMax: s.capitalMax,
      totalReturn: s.totalReturn,
      currentSessionProfit: s.currentSessionProfit,
      martingaleLevel: s.martingaleLevel,
      accumulatedLoss: s.accumulatedLoss,
      consecutiveLosses: s.consecutiveLosses,
      consecutiveWins: s.consecutiveWins,
      gapCounters: s.gapCounters,
      methods: s.methods,
    });

  it('puts back the capital, the profit, the progression and the method counters exactly', async () => {
    const { actions, play, s, undoAvailable } = await playing({ stopGain: 10 });
    await play(20, 20);
    const before = game(s);
    expect(undoAvailable()).toBe(true);

    // The mistyped 5 wins, pays at x3 and reaches the stop gain.
    await play(5);
    expect(s.capitalCurrent).toBe(1000 - 36 + 36 * 3 - 36);
    expect(s.paused).toBe(true);

    actions.undoSpin();
    expect(game(s)).toEqual(before);
    expect(undoAvailable()).toBe(false);
    // Once only: the spin before has no snapshot left.
    actions.undoSpin();
    expect(s.tour).toBe(2);

    await play(30);
    expect(s.history).toEqual([30, 20, 20]);
    expect(s.capitalCurrent).toBe(1000 - 12 - 24 - 36);
  });

  it('brings back the number the history limit pushed out', async () => {
    const { session, actions, play, s } = await playing({ maxHistorySize: 30 });
    await play(...Array.from({ length: 30 }, (_, i) => i + 1));
    expect(s.history.at(-1)).toBe(1);
    await play(36);
    expect(s.history.at(-1)).toBe(2);
    const douzaine = s.methods.find((m) => m.name === 'Douzaine Or')!;
    expect(session.methodStats.stats(douzaine, s.history, s, s.gapCounters).hits).toBe(11);
    actions.undoSpin();
    expect(s.history.length).toBe(30);
    expect(s.history.at(-1)).toBe(1);
    expect(session.methodStats.stats(douzaine, s.history, s, s.gapCounters).hits).toBe(12);
  });

  it('puts the observation window back as it was', async () => {
    const { session, actions, play, s } = await playing();
    session.enterObservation();
    await play(20, 5);
    expect(s.observation.window).toEqual([5, 20]);
    actions.undoSpin();
    expect(s.observation).toEqual({ on: true, window: [20], hitFlags: [false], hits: 0 });
    expect(s.paused).toBe(true);
  });

  it('is over once the history changed otherwise', async () => {
    const { session, actions, play, s, undoAvailable } = await playing();
    await play(20, 7);
    session.undoLastSpin();
    expect(undoAvailable()).toBe(false);
    const capital = s.capitalCurrent;
    actions.undoSpin();
    expect(s.capitalCurrent).toBe(capital);
    expect(s.history).toEqual([20]);

    await play(7);
    await session.clearHistory();
    expect(undoAvailable()).toBe(false);
  });
});

describe('"Export CSV"', () => {
  function fakeNative(answer: () => Promise<string | null>) {
    const calls: unknown[] = [];
    const native = {
      call: (name: string, args: unknown) => {
        calls.push({ name, args });
        return answer();
      },
      listen: () => () => {},
    } as unknown as NativeClient;
    return { native, calls };
  }

  it('saves the file through the save dialog and says where it went', async () => {
    const { native, calls } = fakeNative(async () => '/home/joueur/Téléchargements/ravoline_export_2025-01-15.csv');
    const { actions, play } = await playing({}, native);
    await play(5);
    expect(await actions.exportCsv()).toBe('Export enregistré : /home/joueur/Téléchargements/ravoline_export_2025-01-15.csv');
    expect(calls).toEqual([
      {
        name: 'save_text_file',
        args: {
          suggestedName: 'ravoline_export_2025-01-15.csv',
          content: expect.stringMatching(/^\uFEFFSpin,Numéro,Couleur,Numéros misés,Mise totale \(€\),Résultat,Solde \(€\)\n1,5,Rouge,[\d ]+,"[\d,]+",GAGNÉ,"[\d,]+"\n$/),
        },
      },
    ]);
  });

  it.each([
    ['a cancelled dialog', async () => null, null],
    ['a failed write', () => Promise.reject('could not write /x: Permission denied'), "L'export n'a pas pu être enregistré"],
  ])('says nothing of %s that it should not', async (_, answer, expected) => {
    const { native } = fakeNative(answer);
    const { actions } = await playing({}, native);
    expect(await actions.exportCsv()).toBe(expected);
  });
});
