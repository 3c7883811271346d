import { get } from 'svelte/store';
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import type { CalibrationRecord as Calibration } from '../../calibrationRecord';
import type { Method } from '../game/methods';
import type { StakePlan } from '../game/engine';
import { FakeClock } from '../testing/fakes';
import { openScreen, quietGame } from '../testing/screen';
import { createBetPlacement } from './betPlacement';
import { methodTag, nextBet } from './nextBet';

beforeAll(() => setLogSink(null));

const method = (name: string) => ({ name }) as Method;
const contribution = (name: string, bets: [number, number][]) => ({
  method: method(name),
  source: null,
  bets: bets.map(([n, chips]) => ({ n, chips })),
  progression: true,
});
const euro = { chipIndex: 3, paused: false };

describe('the next bet strip', () => {
  it('lists every number once with the chips of all its methods, in increasing order, and the total', () => {
    const plan: StakePlan = {
      contributions: [contribution('SNIPER', [[17, 2], [5, 2]]), contribution('Douzaine Or', [[5, 1], [1, 1]]), contribution('Ravoline AI', [])],
    };
    const strip = nextBet(plan, euro);
    expect(strip.total).toBe(6);
    expect(strip.observed).toBeNull();
    expect(strip.methods.map((m) => [m.name, m.tag])).toEqual([['SNIPER', 'SN'], ['Douzaine Or', 'DO']]);
    expect(strip.bets).toEqual([
      { n: 1, chips: 1, methods: [1] },
      { n: 5, chips: 3, methods: [0, 1] },
      { n: 17, chips: 2, methods: [0] },
    ]);
    expect(new Set(strip.methods.map((m) => m.colour)).size).toBe(2);
  });

  it.each<[string, StakePlan, { chipIndex: number; paused: boolean }, string]>([
    ['a paused game', { contributions: [contribution('SNIPER', [[17, 1]])] }, { ...euro, paused: true }, 'jeu en pause'],
    [
      'a plan a limit held',
      { contributions: [], held: { limit: 'total', text: 'Limite de Mise Totale : une mise de 12,00 € dépasse 5,00 €' } },
      euro,
      'Limite de Mise Totale : une mise de 12,00 € dépasse 5,00 €',
    ],
    ['no method on', { contributions: [] }, euro, 'aucune méthode active'],
    ['a method on with nothing to play', { contributions: [contribution('SNIPER', [])] }, euro, 'aucun numéro à jouer'],
  ])('%s stakes nothing and says why', (_, plan, state, observed) => {
    expect(nextBet(plan, state)).toEqual({ total: 0, bets: [], methods: [], observed });
  });

  it.each([
    ['SNIPER', 'SN'],
    ['Ravoline AI', 'RA'],
    ['RN-8', 'R8'],
    ['Suiveuse Pro', 'SP'],
    ['Douzaine Or', 'DO'],
  ])('%s is marked %s', (name, tag) => {
    expect(methodTag(name)).toBe(tag);
  });

  it('shows what "Miser" clicks in a played game: two methods on one number, after a loss', async () => {
    const { session, enable, play, s } = await openScreen();
    await session.startNewGame(quietGame({ stopGain: 1e6 }));
    enable('Douzaine Or');
    enable('Suiveuse Pro');
    // Suiveuse Pro follows each number it did not win on: 5 (which Douzaine Or wins), then 30 (a loss for both).
    await play(5, 30);
    const plan = get(session).stake;
    const strip = nextBet(plan, s);

    const numbers = Object.fromEntries(Array.from({ length: 37 }, (_, n) => [String(n), { x: 100 + n, y: 200 }]));
    const calibration: Calibration = { chips: { '1': { x: 1, y: 1 } }, numbers, doubler: null, clickDelay: 0.1 };
    const clicked = new Map<number, number>();
    const betting = createBetPlacement({
      state: s,
      click: async ({ x, y }) => {
        if (y === 200) clicked.set(x - 100, (clicked.get(x - 100) ?? 0) + 1);
      },
      calibration: { get: () => calibration, reload: () => {} },
      wait: async () => {},
      random: () => 0,
      clock: new FakeClock(),
      plan: () => get(session).stake,
    });
    expect(await betting.placeBet()).toMatchObject({ placed: true });
    expect(strip.bets.map((b) => [b.n, b.chips])).toEqual([...clicked].sort(([a], [b]) => a - b));
    // Douzaine Or and Suiveuse Pro's tracked 5 share 5 (a chip each: with Suiveuse Pro on, the level stays at x1);
    // 30 is Suiveuse Pro's alone.
    expect(strip.methods.map((m) => m.name)).toEqual(['Suiveuse Pro', 'Douzaine Or']);
    expect(strip.bets.find((b) => b.n === 5)).toEqual({ n: 5, chips: 2, methods: [0, 1] });
    expect(strip.bets.find((b) => b.n === 30)).toMatchObject({ methods: [0] });
    expect(strip.bets.find((b) => b.n === 1)).toEqual({ n: 1, chips: 1, methods: [1] });
    expect(strip.total).toBe(strip.bets.reduce((sum, b) => sum + b.chips, 0));
  });
});
