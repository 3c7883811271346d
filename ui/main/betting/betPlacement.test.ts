import { get } from 'svelte/store';
import { beforeEach, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { type CalibrationRecord, STORAGE_KEY, type ScreenPosition } from '../../calibrationRecord';
import { calibration } from '../../stores';
import { chooseChip, createBetPlacement, splitClicks } from './betPlacement';
import { createStaking } from '../game/stake';
import { type ScreenState, initialState } from '../game/state';
import { FakeClock, MemoryStorage } from '../testing/fakes';
import { loadCalibration } from '../wiring';

let logged: string[] = [];
beforeEach(() => {
  logged = [];
  setLogSink((_, args) => logged.push(args.map(String).join(' ')));
});

const at = (x: number, y: number): ScreenPosition => ({ x, y });
const chipsOf = (...values: string[]) => Object.fromEntries(values.map((v, i) => [v, at(10 + i, 10)]));

describe('the chip clicked for the game chip', () => {
  it.each([
    ['1 € with only 0,50 € calibrated', 1, ['0.5'], { value: 0.5, k: 2 }],
    ['1 € with only 0,10 € calibrated', 1, ['0.1'], { value: 0.1, k: 10 }],
    ['5 € with 2 € and 1 € calibrated: 1 € comes first and divides 5', 5, ['2', '1'], { value: 1, k: 5 }],
    ['5 € with only 2 € calibrated: 2 does not divide 5', 5, ['2'], null],
    ['a calibrated larger chip is never used', 0.5, ['1'], null],
    ['the chip itself under a key with two decimals', 0.1, ['0.10'], { value: 0.1, k: 1 }],
    ['the chip itself under a key with one decimal', 1, ['1.0'], { value: 1, k: 1 }],
    ['the chip itself under a key close to its value', 0.2, ['0.2000001'], { value: 0.2, k: 1 }],
  ])('%s', (_, value, keys, expected) => {
    const choice = chooseChip(chipsOf(...keys), value);
    expect(choice && { value: choice.value, k: choice.k }).toEqual(expected);
  });
});

describe('clicks per number', () => {
  it.each([
    [6, true, { initial: 1, doublings: 2, extra: 2 }],
    [8, true, { initial: 1, doublings: 3, extra: 0 }],
    [3, true, { initial: 1, doublings: 1, extra: 1 }],
    [1, true, { initial: 1, doublings: 0, extra: 0 }],
    [6, false, { initial: 6, doublings: 0, extra: 0 }],
  ])('c = %i (doubler %s) splits into %o', (clicks, doubler, split) => {
    expect(splitClicks(clicks, doubler)).toEqual(split);
  });
});

/** A layout: number n at (100 + n, 200), chips at y 50, the doubler at (400, 400). */
function layout(over: Partial<CalibrationRecord> = {}): CalibrationRecord {
  const numbers = Object.fromEntries(Array.from({ length: 37 }, (_, n) => [String(n), at(100 + n, 200)]));
  return { chips: { '1': at(51, 50) }, numbers, doubler: at(400, 400), clickDelay: 0.1, ...over };
}

const limit = (totalStakeLimit: number) => ({ ...initialState().limits, totalStakeLimit });

interface Setup {
  calibration?: CalibrationRecord;
  stored?: CalibrationRecord;
  numbers?: number[];
  state?: Partial<ScreenState>;
  failAt?: number;
}

/** A game covering `numbers` (a custom fixed method), the 1 € chip, and a pointer that records every step. */
function setup({ calibration = layout(), stored, numbers = [12, 3, 7], state: over = {}, failAt }: Setup = {}) {
  const state: ScreenState = { ...initialState(), chipIndex: 3, playZero: false, playRepetition: false, limits: limit(50), ...over };
  const method = state.methods.find((m) => m.name === 'Douzaine Or')!;
  method.fixedNumbers = numbers;
  method.enabled = numbers.length > 0;
  const steps: (string | number)[] = [];
  let record = calibration;
  let release: (() => void) | null = null;
  let holdNext = false;
  const betting = createBetPlacement({
    state,
    click: async ({ x, y }) => {
      if (failAt !== undefined && steps.filter((s) => typeof s === 'string').length === failAt) throw 'pointer refused';
      steps.push(`${x},${y}`);
    },
    calibration: {
      get: () => record,
      reload: () => {
        if (stored) record = stored;
      },
    },
    wait: (ms) => {
      steps.push(ms);
      if (!holdNext) return Promise.resolve();
      holdNext = false;
      return new Promise<void>((resolve) => (release = resolve));
    },
    random: () => 0.5,
    clock: new FakeClock(),
    plan: () => createStaking([]).plan(state),
  });
  const hold = () => (holdNext = true);
  return { state, betting, steps, hold, release: () => release?.(), clicks: () => steps.filter((s) => typeof s === 'string') };
}

describe('placing a bet', () => {
  it('clicks the chip, each number in increasing order, then the doubler and the extra clicks, with their waits', async () => {
    // c = 3 with a doubler: one click per number, one doubling, one extra click per number.
    const { betting, steps } = setup({ state: { martingaleLevel: 3 } });
    const outcome = await betting.placeBet();
    const D = 100;
    const jittered = D + 0.5 * 0.5 * D;
    expect(steps).toEqual([
      '51,50', 2 * D,
      '103,200', jittered, '107,200', jittered, '112,200', jittered,
      1.5 * D, '400,400', 2 * D,
      D,
      '103,200', jittered, '107,200', jittered, '112,200', jittered,
    ]);
    expect(outcome).toEqual({ placed: true, numberClicks: 6, doublerClicks: 1 });
    expect(get(betting)).toEqual({ placing: false, message: { kind: 'done', text: '✅ Mise placée : 6 clics numéros + 1 doubler' } });
    expect(logged).toContain('[Ravoline] ✅ Mise terminée: 6 clics numéros + 1 clics doubler');
    expect(logged.at(-1)).toBe('[Ravoline] === FIN MISE ===');
  });

  it('uses a smaller chip k times: 1 € from 0,50 € gives two clicks per number, doubled once', async () => {
    const { betting, clicks } = setup({ calibration: layout({ chips: { '0.5': at(5, 5) } }), numbers: [4] });
    await betting.placeBet();
    expect(clicks()).toEqual(['5,5', '104,200', '400,400']);
    expect(logged).toContain('[Ravoline] ✅ Fallback: 0.5€ x2 = 1€');
  });

  it('halves the clicks after more than 10 losses and scales them to the total limit', async () => {
    const state = { martingaleLevel: 4, consecutiveLosses: 11, limits: limit(2) };
    const { betting, clicks } = setup({ calibration: layout({ doubler: null }), numbers: [1, 2], state });
    await betting.placeBet();
    // 4 → 2 after the losses; 2 × 2 numbers × 1 € = 4 € > 2 €: one click each.
    expect(clicks()).toEqual(['51,50', '101,200', '102,200']);
  });

  it('clicks each number as many times as the plan puts chips on it, without the doubler when they differ', async () => {
    // Two methods share 2: it takes their two chips, the others one.
    const { state, betting, clicks } = setup({ numbers: [1, 2], state: { martingaleLevel: 1 } });
    const other = state.methods.find((m) => m.name === 'Voisins Max')!;
    other.fixedNumbers = [2, 3];
    other.enabled = true;
    const outcome = await betting.placeBet();
    expect([...clicks()].sort()).toEqual(['101,200', '102,200', '102,200', '103,200', '51,50'].sort());
    expect(outcome).toEqual({ placed: true, numberClicks: 4, doublerClicks: 0 });
  });

  it('refuses while play is paused: the next spin stakes nothing', async () => {
    const { betting, clicks } = setup({ state: { paused: true } });
    expect(await betting.placeBet()).toEqual({ placed: false, reason: 'Mise refusée : Jeu en pause — tour observé' });
    expect(clicks()).toEqual([]);
  });

  it('refuses a bet that exceeds the total limit even at one chip per number', async () => {
    const numbers = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12];
    const { betting, clicks } = setup({ numbers, state: { martingaleLevel: 3, limits: limit(2) } });
    const outcome = await betting.placeBet();
    const text = "Mise refusée : Limite de Mise Totale : une mise d'au moins 12,00 € dépasse 2,00 € — tour observé";
    expect(outcome).toEqual({ placed: false, reason: text });
    expect(clicks()).toEqual([]);
    expect(get(betting)).toEqual({ placing: false, message: { kind: 'error', text } });
  });

  it('skips an uncalibrated number with a warning and clicks the others', async () => {
    const calibration = layout();
    delete calibration.numbers['7'];
    const { betting, clicks } = setup({ calibration });
    await betting.placeBet();
    expect(clicks()).toEqual(['51,50', '103,200', '112,200']);
    expect(logged).toContain('[Ravoline] ⚠️ Numéro 7 non calibré');
  });

  it.each<[string, Setup, string, string]>([
    ['no method enabled', { numbers: [] }, '[Ravoline] ❌ Aucune méthode activée.', 'Aucune méthode activée'],
    ['no chip calibrated', { calibration: layout({ chips: {} }) }, '[Ravoline] ❌ Calibration manquante.', 'Calibration manquante'],
    ['no chip that makes 1 €', { calibration: layout({ chips: { '2': at(1, 1) } }) }, '[Ravoline] ❌ Aucun jeton disponible pour 1€', 'Aucun jeton disponible pour 1,00 €'],
  ])('refuses with %s, clicking nothing', async (_, options, line, text) => {
    const { betting, clicks } = setup(options);
    expect(await betting.placeBet()).toEqual({ placed: false, reason: text });
    expect(clicks()).toEqual([]);
    expect(logged).toContain(line);
    expect(get(betting).message).toEqual({ kind: 'error', text });
  });

  it('refuses when the enabled methods cover nothing', async () => {
    const { state, betting, clicks } = setup();
    state.methods.forEach((m) => (m.enabled = m.name === 'SNIPER'));
    expect(await betting.placeBet()).toEqual({ placed: false, reason: 'Aucun numéro à jouer' });
    expect(clicks()).toEqual([]);
  });

  it('waits the delay the calibration screen shows, 0,2 s, when the record holds none', async () => {
    const { betting, steps } = setup({ calibration: layout({ clickDelay: null }), numbers: [4] });
    await betting.placeBet();
    expect(steps.slice(0, 2)).toEqual(['51,50', 400]);
  });

  it('reads the record from page storage when the shared one has no chips', async () => {
    const { betting, clicks } = setup({ calibration: { chips: {}, numbers: {}, doubler: null, clickDelay: null }, stored: layout(), numbers: [0] });
    await betting.placeBet();
    expect(clicks()).toEqual(['51,50', '100,200']);
  });

  it('a failing click ends the sequence, shows the error and clears the mark', async () => {
    const { betting, clicks } = setup({ failAt: 2 });
    expect(await betting.placeBet()).toEqual({ placed: false, reason: 'pointer refused' });
    expect(clicks()).toEqual(['51,50', '103,200']);
    expect(logged).toContain('[Ravoline] ❌ Erreur mise: pointer refused');
    expect(get(betting)).toEqual({ placing: false, message: { kind: 'error', text: 'Erreur mise après 2 clics : pointer refused' } });
  });

  it('refuses a second "Miser" while a betting runs, and takes one again after it', async () => {
    const { betting, clicks, hold, release } = setup({ numbers: [5] });
    hold();
    const first = betting.placeBet();
    await Promise.resolve();
    expect(get(betting).placing).toBe(true);
    expect(await betting.placeBet()).toEqual({ placed: false, reason: 'Mise déjà en cours' });
    expect(logged).toContain('[Ravoline] ❌ Mise déjà en cours...');
    release();
    expect(await first).toMatchObject({ placed: true });
    expect(get(betting).placing).toBe(false);
    expect(clicks()).toEqual(['51,50', '105,200']);
    expect(await betting.placeBet()).toMatchObject({ placed: true });
  });

  it('the outcome stays on the screen for a few seconds', async () => {
    const clock = new FakeClock();
    const state = { ...initialState(), chipIndex: 3 };
    const betting = createBetPlacement({
      state,
      click: async () => {},
      calibration: { get: () => layout(), reload: () => {} },
      wait: async () => {},
      random: () => 0,
      clock,
      plan: () => createStaking([]).plan(state),
    });
    await betting.placeBet();
    expect(get(betting).message?.text).toBe('Aucune méthode activée');
    await clock.advance(6000);
    expect(get(betting).message).toBeNull();
  });
});

describe('the calibration record from page storage', () => {
  it.each([
    ['a record saved without a delay', '{"chips":{"1":{"x":5,"y":6}},"numbers":{}}', { chips: { '1': { x: 5, y: 6 } }, numbers: {}, doubler: null, clickDelay: 0.2 }],
    ['text that is not a record', '[1, 2]', { chips: {}, numbers: {}, doubler: null, clickDelay: 0.2 }],
  ])('reads %s as the calibration screen does', (_, text, expected) => {
    const storage = new MemoryStorage();
    storage.setItem(STORAGE_KEY, text);
    loadCalibration(storage);
    expect(get(calibration)).toEqual(expected);
  });
});
