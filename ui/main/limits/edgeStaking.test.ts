// "Miser seulement sur un avantage probable": the hold's levels, the stake plan of AUTO-BET and "IA Auto" with it
// (chips only on numbers with a probable edge, else the spin observed with the reason), off by default, and kept
// in the saved game.
import { describe, expect, it } from 'vitest';
import { get } from 'svelte/store';
import type { StakePlan } from '../game/engine';
import { edgePlan, holdToEdge } from '../game/edgeStaking';
import type { EdgeLevel } from '../game/lossLimits';
import { type Method, initialMethods, isAi, isSniper } from '../game/methods';
import { edgeProbability, pocketCounts } from '../game/pocketEvidence';
import { chipsPerNumber, nextStake } from '../game/stake';
import { STATE_KEY } from '../session/persistence';
import { MemoryStorage } from '../testing/fakes';
import { openScreen, quietGame } from '../testing/screen';

// Over 50 spins the posterior chance of an edge is 90,8 % at 4 hits, 96,7 % at 5, 98,98 % at 6, 99,7 % at 7.
const SEEN = [7, 7, 7, 7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3];
const HISTORY = [...SEEN, ...Array.from({ length: 25 }, (_, i) => 10 + i)];

describe('the hold to a probable edge', () => {
  it.each([
    { level: 90, staked: [4, 5, 6, 7] },
    { level: 95, staked: [5, 6, 7] },
    { level: 99, staked: [7] },
  ] as { level: EdgeLevel; staked: number[] }[])('at $level %: $staked', ({ level, staked }) => {
    const hold = holdToEdge([3, 4, 5, 6, 7, 20], HISTORY, level);
    expect(hold.staked).toEqual(staked);
    const plural = staked.length > 1 ? 's' : '';
    expect(hold.notice).toBe(`Avantage probable à ${level} % : ${staked.length} numéro${plural} sur 6 misé${plural} (${staked.join(', ')})`);
  });

  it('stakes nothing when no number reaches the level, and says which came closest', () => {
    // 6 hits is 98,98 %: not 99 %, and never rounded up to it.
    expect(holdToEdge([3, 6, 20], HISTORY, 99)).toEqual({
      staked: [],
      notice: "Aucun numéro visé n'a un avantage probable à 99 % (le meilleur, 6, à 98 %) : observation sans mise",
    });
  });
});

describe('the stake plan held to a probable edge', () => {
  const [sniper, other] = initialMethods().filter((m) => isSniper(m) || m.name === 'Douzaine Or');
  const contribution = (method: Method, numbers: number[], chips = 2) => ({
    method,
    source: null,
    bets: numbers.map((n) => ({ n, chips })),
    progression: true,
  });
  const plan = (...contributions: ReturnType<typeof contribution>[]): StakePlan => ({ contributions });
  const picked = (m: Method) => m === sniper;

  it.each([
    {
      name: 'the picked method keeps its chips on the numbers with an edge; another method is not touched',
      given: plan(contribution(sniper, [7, 3, 0, 6]), contribution(other, [1, 2, 3])),
      chips: { 7: 2, 6: 2, 1: 2, 2: 2, 3: 2 },
      held: null,
    },
    {
      name: 'a picked method left with no chip drops out',
      given: plan(contribution(sniper, [3, 20]), contribution(other, [1, 2])),
      chips: { 1: 2, 2: 2 },
      held: null,
    },
    {
      name: 'a plan left with nothing is held, saying why',
      given: plan(contribution(sniper, [3, 20, 0])),
      chips: {},
      held: "Aucun numéro visé n'a un avantage probable à 95 % (le meilleur, 3, à 78 %)",
    },
  ])('$name', ({ given, chips, held }) => {
    const result = edgePlan(given, HISTORY, 95, picked);
    const expected = new Array<number>(37).fill(0);
    for (const [n, c] of Object.entries(chips)) expected[Number(n)] = c;
    expect(chipsPerNumber(result)).toEqual(expected);
    expect(result.held ?? null).toEqual(held === null ? null : { limit: 'edge', text: held });
  });

  it('leaves the plan alone when the option is off, and when the picked method stakes nothing', () => {
    const given = plan(contribution(sniper, [3, 20]));
    expect(edgePlan(given, HISTORY, null, picked)).toBe(given);
    const nothing = plan(contribution(sniper, []), contribution(other, [3]));
    expect(edgePlan(nothing, HISTORY, 99, picked)).toBe(nothing);
  });
});

const edgeNumbers = (history: readonly number[], level: number) => {
  const counts = pocketCounts(history);
  return new Set(counts.flatMap((c, n) => (edgeProbability(c, history.length) >= level / 100 ? [n] : [])));
};

/**
 * Two screens played alike, the second then holding automatic staking to `level`: both picked the same numbers
 * for the next spin, and only what is staked of them differs.
 */
async function twins(level: EdgeLevel, numbers: readonly number[], options: { sniper?: boolean; ai?: boolean }) {
  const screens = await Promise.all(
    [0, 1].map(async () => {
      const screen = await openScreen({ sniperAutomatic: options.sniper ?? false });
      await screen.session.startNewGame(quietGame());
      screen.s.limits.autoPauseAfterLosses = 15;
      if (options.ai) screen.actions.ai!.toggleAuto();
      await screen.play(...numbers);
      return { ...screen, next: () => nextStake(get(screen.session).stake, screen.s) };
    }),
  );
  screens[1].actions.setEdgeLevel!(level);
  return screens;
}

// Oldest first: 7 keeps coming back among numbers that come once.
const GAME = [...HISTORY].reverse();
const FAIR = Array.from({ length: 40 }, (_, i) => (i * 11) % 37);

describe('automatic staking with the option', () => {
  it.each([
    { engine: 'sniper' as const, options: { sniper: true }, method: isSniper },
    // "IA Auto" generates its numbers on the 50th.
    { engine: 'ai' as const, options: { ai: true }, method: isAi },
  ])('$engine stakes only its numbers with a probable edge', async ({ engine, options, method }) => {
    const [free, held] = await twins(90, GAME, options);
    const numbers = free.s.methods.find(method)!.fixedNumbers;
    expect(held.s.methods.find(method)!.fixedNumbers).toEqual(numbers);
    const edge = edgeNumbers(held.s.history, 90);
    const kept = numbers.filter((n) => edge.has(n));
    expect(kept.length).toBeGreaterThan(0);
    expect(kept.length).toBeLessThan(numbers.length);
    const freeChips = free.next().chips;
    expect(held.next().chips).toEqual(freeChips.map((c, n) => (edge.has(n) ? c : 0)));
    expect(held.view(engine).edgeNotice).toBe(`Avantage probable à 90 % : ${kept.length} numéros sur ${numbers.length} misés (${kept.join(', ')})`);
    expect(free.view(engine).edgeNotice).toBeNull();
  });

  it('observes the spin, staking nothing, when no number AUTO-BET picked has a probable edge', async () => {
    const [free, held] = await twins(99, FAIR, { sniper: true });
    expect(free.next().total).toBeGreaterThan(0);
    const next = held.next();
    expect(next.total).toBe(0);
    expect(next.observed).toMatch(/^Aucun numéro visé n'a un avantage probable à 99 % \(le meilleur, \d+, à \d+ %\) — tour observé$/);
    expect(held.view('sniper').edgeNotice).toMatch(/^Aucun numéro visé n'a un avantage probable à 99 % .* : observation sans mise$/);
    const { capitalCurrent, tour } = held.s;
    const sniper = held.s.methods.find(isSniper)!;
    const { hits, misses } = sniper;
    await held.play(36);
    expect(held.s).toMatchObject({ capitalCurrent, tour: tour + 1 });
    expect(sniper).toMatchObject({ hits, misses });
  });
});

describe('the option itself', () => {
  it('is off by default, and the plan stakes what AUTO-BET picks', async () => {
    const screen = await openScreen({ sniperAutomatic: true });
    expect(screen.view('limits').edgeLevel).toBeNull();
    await screen.session.startNewGame(quietGame());
    await screen.play(5, 17, 22);
    expect(nextStake(get(screen.session).stake, screen.s).total).toBeGreaterThan(0);
    expect(screen.view('sniper').edgeNotice).toBeNull();
  });

  it('is kept in the saved game and read back by the next screen, across an undo and a new game', async () => {
    const storage = new MemoryStorage();
    const first = await openScreen({ storage });
    await first.session.startNewGame(quietGame());
    await first.play(4);
    first.actions.setEdgeLevel!(99);
    // A panel's choice, not the spin's: taking the spin back leaves it.
    first.actions.undoSpin!();
    expect(first.view('limits').edgeLevel).toBe(99);
    await first.play(4);
    expect(storage.json(STATE_KEY).edgeStakingLevel).toBe(99);

    const next = await openScreen({ storage });
    expect(next.view('limits').edgeLevel).toBe(99);
    await next.session.startNewGame(quietGame());
    expect(next.view('limits').edgeLevel).toBe(99);
    next.actions.setEdgeLevel!(null);
    await next.play(5);
    expect(storage.json(STATE_KEY).edgeStakingLevel).toBeNull();
    expect((await openScreen({ storage })).view('limits').edgeLevel).toBeNull();
  });
});
