// The money limits over whole random games of the real screen: whatever the methods, chip, progression and
// limits, the balance never goes below zero nor the result below the stop loss, the capital moves by exactly
// the plan shown before the spin, and "Miser" clicks exactly that plan.
import { get } from 'svelte/store';
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { createBetPlacement } from '../betting/betPlacement';
import { FakeClock } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { openScreen, quietGame } from '../testing/screen';
import type { StakePlan } from './engine';
import { createStaking, chipsPerNumber, nextStake, planStake } from './stake';
import { limitPlan } from './stakeLimits';
import { type ScreenState, chipValue, initialState, payout } from './state';
import type { MartingaleType } from './record';
import { CHIP_VALUES } from '../../money';

beforeAll(() => setLogSink(null));

interface GameCase {
  seed: number;
  methods: string[];
  chipIndex: number;
  martingaleType: MartingaleType;
  sniperAutomatic: boolean;
  capital: number;
  stopLoss: number;
  totalStakeLimit?: number;
}

const GAMES: GameCase[] = [
  { seed: 1, methods: ['Douzaine Or'], chipIndex: 3, martingaleType: 'classic', sniperAutomatic: false, capital: 100, stopLoss: -100 },
  { seed: 2, methods: ['Douzaine Or', 'Voisins Max'], chipIndex: 3, martingaleType: 'aggressive', sniperAutomatic: false, capital: 100, stopLoss: -100, totalStakeLimit: 1e6 },
  { seed: 3, methods: [], chipIndex: 2, martingaleType: 'aggressive', sniperAutomatic: true, capital: 50, stopLoss: -500, totalStakeLimit: 40 },
  { seed: 4, methods: ['Voisins Max'], chipIndex: 4, martingaleType: 'classic', sniperAutomatic: true, capital: 300, stopLoss: -75.5 },
  { seed: 5, methods: ['Douzaine Or', 'Suiveuse'], chipIndex: 0, martingaleType: 'aggressive', sniperAutomatic: false, capital: 20, stopLoss: -15 },
  { seed: 6, methods: ['Douzaine Or'], chipIndex: 5, martingaleType: 'aggressive', sniperAutomatic: true, capital: 1000, stopLoss: -1e6, totalStakeLimit: 1e6 },
];

/** Only the 0,10 € chip is calibrated: every chip of the game is clicked value / 0,10 times. */
const layout = {
  chips: { '0.1': { x: 1, y: 1 } },
  numbers: Object.fromEntries(Array.from({ length: 37 }, (_, n) => [String(n), { x: 100 + n, y: 200 }])),
  doubler: null,
  clickDelay: 0.01,
};

/** Euros each number gets from "Miser" placing `plan`: the clicks on it times the chip clicked. */
async function placed(state: ScreenState, plan: StakePlan): Promise<number[] | null> {
  const clicks = new Array<number>(37).fill(0);
  const betting = createBetPlacement({
    state,
    click: async ({ x, y }) => {
      if (y === 200) clicks[x - 100] += 1;
    },
    calibration: { get: () => layout, reload: () => {} },
    wait: async () => {},
    random: () => 0,
    clock: new FakeClock(),
    plan: () => plan,
  });
  const outcome = await betting.placeBet();
  return outcome.placed ? clicks.map((c) => Math.round(c * 0.1 * 100) / 100) : null;
}

describe('random games within the money limits', () => {
  it.each(GAMES)('game $seed: $methods at chip $chipIndex, $martingaleType, SNIPER automatic $sniperAutomatic', async (game) => {
    const screen = await openScreen({ seed: game.seed, sniperAutomatic: game.sniperAutomatic });
    const { session, s } = screen;
    await session.startNewGame(
      quietGame({
        capital: game.capital,
        stopGain: 1e6,
        stopLoss: game.stopLoss,
        chipIndex: game.chipIndex,
        martingaleType: game.martingaleType,
        playZero: true,
        playRepetition: true,
        ...(game.totalStakeLimit !== undefined && { limits: { totalStakeLimit: game.totalStakeLimit } }),
      }),
    );
    for (const name of game.methods) screen.enable(name);
    const draw = seededRandom(game.seed * 31);
    let staked = 0;
    for (let i = 0; i < 250; i++) {
      const plan = get(session).stake;
      const next = nextStake(plan, s);
      const before = { capital: s.capitalCurrent, pay: payout(s), chip: chipValue(s) };
      if (i % 25 === 0) {
        const clicked = await placed(s, plan);
        if (next.observed) expect(clicked).toBeNull();
        else if (next.total > 0) expect(clicked).toEqual(next.chips.map((c) => Math.round(c * before.chip * 100) / 100));
      }
      const n = Math.floor(draw() * 37);
      await screen.play(n);
      const returned = Math.round(before.pay * before.chip * next.chips[n] * 100) / 100;
      expect(s.capitalCurrent).toBeCloseTo(before.capital + returned - next.total, 6);
      expect(s.capitalCurrent).toBeGreaterThanOrEqual(0);
      expect(s.capitalCurrent).toBeGreaterThanOrEqual(game.capital + game.stopLoss - 1e-9);
      if (next.total > 0) staked += 1;
      // A paused game goes on, as a player who presses "Reprendre" would.
      if (s.paused && !s.observation.on && i % 40 === 0) session.togglePause();
      else if (s.observation.on) session.leaveObservation();
    }
    expect(staked).toBeGreaterThan(0);
  }, 30_000);
});

describe('the limits on one plan', () => {
  /** 12 numbers at `chips` each, in a game at 1 €. */
  const plan = (chips: number, numbers = 12): StakePlan => {
    const state = initialState();
    const method = state.methods.find((m) => m.name === 'Douzaine Or')!;
    return { contributions: [{ method, source: null, progression: true, bets: Array.from({ length: numbers }, (_, n) => ({ n: n + 1, chips })) }] };
  };
  const game = (over: Partial<ScreenState>, limits: Partial<ScreenState['limits']> = {}): ScreenState => {
    const state = { ...initialState(), chipIndex: 3, capitalCurrent: 100, stopLoss: -100, ...over };
    state.limits = { ...state.limits, totalStakeLimit: 1e6, sessionLossMax: -1e6, ...limits };
    return state;
  };

  it.each<[string, StakePlan, ScreenState, number | string]>([
    ['within every limit nothing changes', plan(3), game({}), 36],
    ['the total limit takes chips off every number first', plan(3), game({}, { totalStakeLimit: 24 }), 24],
    ['cents keep 6 × 0,10 € within 0,30 €', plan(6, 1), game({ chipIndex: 0 }, { totalStakeLimit: 0.3 }), 0.3],
    ['one chip each beyond the total limit holds the spin', plan(3), game({}, { totalStakeLimit: 2 }), "Limite de Mise Totale : une mise d'au moins 12,00 € dépasse 2,00 €"],
    ['the balance cuts the chips', plan(3), game({ capitalCurrent: 30 }), 24],
    ['a balance below one chip each holds the spin', plan(3), game({ capitalCurrent: 5 }), "Solde insuffisant : une mise d'au moins 12,00 € dépasse le solde de 5,00 €"],
    ['what is left before the stop loss cuts the chips', plan(3), game({ totalReturn: 0, stopLoss: -20 }), 12],
    ['a stop loss reached holds the spin', plan(1), game({ stopLoss: 0 }), 'Stop loss atteint : +0,00 €'],
    ['"Perte session max" when it is the nearer', plan(3), game({ currentSessionProfit: -40 }, { sessionLossMax: -50 }), "Perte session max : une mise d'au moins 12,00 € dépasse les 10,00 € restants avant −50,00 €"],
    ['after more than ten losses the progression is halved', plan(4), game({ consecutiveLosses: 11 }), 24],
  ])('%s', (_, raw, state, expected) => {
    const limited = limitPlan(raw, state);
    if (typeof expected === 'number') {
      expect(limited.held).toBeUndefined();
      expect(planStake(limited, state)).toBe(expected);
    } else {
      expect(limited).toEqual({ contributions: [], held: { limit: expect.any(String), text: expected } });
      expect(nextStake(limited, state)).toEqual({ total: 0, chips: new Array(37).fill(0), observed: `${expected} — tour observé` });
    }
  });

  it('the screen\'s plan is the limited one', () => {
    const state = game({ capitalCurrent: 30 });
    const method = state.methods.find((m) => m.name === 'Douzaine Or')!;
    method.enabled = true;
    state.martingaleLevel = 3;
    state.playZero = false;
    state.playRepetition = false;
    const shown = createStaking([]).plan(state);
    expect(chipsPerNumber(shown).filter((c) => c > 0)).toEqual(new Array(12).fill(2));
    expect(CHIP_VALUES[state.chipIndex]).toBe(1);
  });
});
