// Suiveuse Pro: the chips of the tracked numbers, the winners, the "+💤" candidate and the update on load.
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import type { AdvancedPredictionResult, MarkovPredictionResult } from '../../native';
import { methodBaseNumbers } from '../game/methods';
import { STATE_KEY } from '../session/session';
import { type TrackedNumber, addTracked, pickSuiveuseNumber, updateSuiveuseChips } from './suiveuse';
import { MemoryStorage } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { openScreen, quietGame } from '../testing/screen';
import { createTrackers } from '../predictors/trackers';

beforeAll(() => setLogSink(null));

describe('updateSuiveuseChips', () => {
  it('with "+1 jeton après" 5 and "Max jetons" 10, a number added at tour 12 has 1 chip until 16, 2 at 17, never more than 10', () => {
    const state = { trackedNumbers: [] as TrackedNumber[], tour: 12, suiveuseTours: 5, suiveuseMaxChips: 10 };
    addTracked(state, 9);
    const chipsAt = (tour: number) => {
      state.tour = tour;
      updateSuiveuseChips(state);
      return state.trackedNumbers[0].chips;
    };
    expect([12, 13, 16, 17, 21, 22, 56, 57, 500].map(chipsAt)).toEqual([1, 1, 1, 2, 2, 3, 9, 10, 10]);
    expect(state.trackedNumbers[0].tour).toBe(12);
    // Chips never go down, even under a lower maximum.
    state.suiveuseMaxChips = 3;
    expect(chipsAt(501)).toBe(10);
    // Adding a tracked number again changes nothing.
    expect(addTracked(state, 9)).toBe(false);
    expect(state.trackedNumbers).toEqual([{ n: 9, chips: 10, tour: 12 }]);
  });
});

describe('Suiveuse Pro in play', () => {
  it('tracks each number that falls, pays the chips of a tracked winner, and drops it or keeps it at one chip', async () => {
    for (const keep of [false, true]) {
      const { session, actions, enable, play, view, s } = await openScreen();
      await session.startNewGame(quietGame());
      actions.suiveuse!.setTours(3);
      actions.suiveuse!.setKeepWinners(keep);
      enable('Suiveuse Pro');
      // Nothing tracked: 8 and 20 join the list at tours 1 and 2.
      await play(8, 20);
      expect(view('suiveuse').tracked).toEqual([{ n: 8, chips: 1, tour: 1 }, { n: 20, chips: 1, tour: 2 }]);
      await play(1, 2);
      expect(view('suiveuse').tracked.slice(0, 2)).toEqual([{ n: 8, chips: 2, tour: 1 }, { n: 20, chips: 1, tour: 2 }]);
      const capital = s.capitalCurrent;
      // 8 wins: 5 chips staked (two on 8, one on 20, 1 and 2) and 36 × 2 back.
      await play(8);
      expect(s.capitalCurrent).toBe(capital - 5 + 72);
      expect(view('suiveuse').tracked.find((t) => t.n === 8)).toEqual(keep ? { n: 8, chips: 1, tour: 5 } : undefined);
      expect(view('suiveuse').tracked.map((t) => t.n)).toEqual(keep ? [8, 20, 1, 2] : [20, 1, 2]);
    }
  });

  it('plays its tracked numbers: they are the numbers of its method', async () => {
    const { session, enable, method, play } = await openScreen();
    await session.startNewGame(quietGame());
    enable('Suiveuse Pro');
    await play(8, 20);
    expect(methodBaseNumbers(method('Suiveuse Pro'))).toEqual([8, 20]);
  });

  it('takes its list back with the full undo of the last spin', async () => {
    const { session, actions, enable, method, play, view } = await openScreen();
    await session.startNewGame(quietGame());
    enable('Suiveuse Pro');
    await play(8, 20);
    const before = view('suiveuse').tracked;
    // 8 wins: it leaves the list.
    await play(8);
    expect(view('suiveuse').tracked.map((t) => t.n)).toEqual([20]);
    actions.undoSpin!();
    expect(view('suiveuse').tracked).toEqual(before);
    expect(methodBaseNumbers(method('Suiveuse Pro'))).toEqual([8, 20]);
  });

  it('removes a number, clears the list, and keeps the settings to their choices', async () => {
    const { session, actions, enable, play, view } = await openScreen();
    await session.startNewGame(quietGame());
    enable('Suiveuse Pro');
    await play(4, 5, 6);
    actions.suiveuse!.remove(5);
    expect(view('suiveuse').tracked.map((t) => t.n)).toEqual([4, 6]);
    actions.suiveuse!.setMaxChips(7);
    actions.suiveuse!.setTours(4);
    expect([view('suiveuse').maxChips, view('suiveuse').tours]).toEqual([10, 5]);
    actions.suiveuse!.clear();
    expect(view('suiveuse').tracked).toEqual([]);
  });

  it('brings the chips up to date 50 ms after the stored game is restored', async () => {
    const storage = new MemoryStorage();
    const first = await openScreen({ storage });
    await first.session.startNewGame(quietGame());
    first.enable('Suiveuse Pro');
    await first.play(9);
    // Saved at tour 20 with chips of tour 1 (another window went on playing).
    storage.setItem(STATE_KEY, JSON.stringify({ ...storage.json(STATE_KEY), tour: 20 }));

    const again = await openScreen({ storage });
    expect(again.view('suiveuse').tracked).toEqual([{ n: 9, chips: 1, tour: 1 }]);
    await again.clock.advance(50);
    expect(again.view('suiveuse').tracked).toEqual([{ n: 9, chips: 4, tour: 1 }]);
    expect(storage.json(STATE_KEY).trackedNumbers).toEqual([{ n: 9, chips: 4, tour: 1 }]);
  });

  it('adds the candidate shown on "+💤"', async () => {
    const { session, actions, play, view } = await openScreen();
    await session.startNewGame(quietGame());
    await play(1, 2, 3, 4, 5);
    const shown = view('suiveuse').candidate();
    // 0 has never come: the longest gap, the lowest number.
    expect(shown).toBe(0);
    actions.suiveuse!.addCandidate();
    expect(view('suiveuse').tracked).toEqual([{ n: 0, chips: 1, tour: 5 }]);
    expect(view('suiveuse').candidate()).toBe(6);
  });
});

describe('pickSuiveuseNumber', () => {
  const history = [1, 2, 3, 4, 5];
  const none = { markov: null, signature: null, advanced: null };
  const advanced = (recommended: number[], combined: number) =>
    ({ recommended_numbers: recommended, combined_confidence: combined, predictions: [{ number: 4, score: 1, sources: ['A', 'B'] }] }) as unknown as AdvancedPredictionResult;
  const markov = (confidence: number) =>
    ({ predictions: [{ number: 2, probability: 0.9, count: 3 }], confidence }) as unknown as MarkovPredictionResult;
  const all = Array.from({ length: 37 }, (_, n) => ({ n, chips: 1, tour: 0 }));

  it.each([
    ['the longest gap, lowest number first', none, [], 0],
    ['past the tracked ones', none, [{ n: 0, chips: 1, tour: 0 }, { n: 6, chips: 1, tour: 0 }], 7],
    // 3 waited 2 spins: 2 + 30 beats the gap of 5.
    ['the advanced recommendation', { ...none, advanced: advanced([3], 40) }, [], 3],
    // 4 gets 5 × 2 sources on a gap of 3 (13); 3 gets 30 − 2 on a gap of 2 (30).
    ['the advanced recommendation, second', { ...none, advanced: advanced([8, 3], 45) }, [{ n: 8, chips: 1, tour: 0 }], 3],
    ['no advanced bonus under 40', { ...none, advanced: advanced([3], 39) }, [], 0],
    // 2 waited 1: floor(0.9 × 30) + 10 = 37 on top.
    ['the native Markov answer', { ...none, markov: markov(30) }, [], 2],
    ['every number tracked', none, all, 0],
  ])('%s', (_, results, tracked, expected) => {
    expect(pickSuiveuseNumber({ history, tracked, trackers: createTrackers(), results, random: () => 0.99 })).toBe(expected);
  });

  it('draws a number at random under 5 numbers', () => {
    const draw = seededRandom(3);
    const expected = seededRandom(3);
    for (let i = 0; i < 20; i++) {
      expect(pickSuiveuseNumber({ history: [1, 2], tracked: [], trackers: createTrackers(), results: none, random: draw })).toBe(
        Math.floor(expected() * 37),
      );
    }
  });
});
