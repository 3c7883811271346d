// The Ravoline AI's generator, its weight learning and its strategy switch, as plain functions.
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { type AiSignal, type AiStrategy, BASE_WEIGHTS, generateAiNumbers, qualityLabel, strategyFactor } from './generator';
import { AiStrategySwitch, AiWeights, isDormant, isRepeated } from './learning';
import { createTrackers } from '../predictors/trackers';

beforeAll(() => setLogSink(null));

const base = (signal: AiSignal) => BASE_WEIGHTS[signal];
const noAnswers = { markov: null, signature: null, advanced: null };

function generate(history: number[], { count = 13, playZero = true, strategy = 'balanced' as AiStrategy } = {}) {
  const weight = (signal: AiSignal) => base(signal) * strategyFactor(strategy, signal);
  return generateAiNumbers({ history, count, playZero, weight, strategy, learning: false, trackers: createTrackers(), results: noAnswers });
}

describe('generateAiNumbers on a fixed history', () => {
  // A: 17 25 2 are neighbours (pockets 8, 7, 6): REP, V1–V3, the zone round pocket 7 and the first window.
  // 17 = REP 10 + ZONE 6 + SEC 2.4; 25 = V1 6 + ZONE 6 + SEC 2.6; 34 = V1 + ZONE + SEC 2.2; 2 = V2 4 + ZONE +
  // SEC 2.8; 6 and 21 tie at 12 (ascending number first); 4 = ZONE + SEC; 27 = V3 + SEC; then SEC alone.
  const A = [17, 25, 2, 8, 30];
  // B: ten numbers; 5 came twice: REP, HOT3 (3.8 > 3: Q + 2), the block of pockets 16–19 holds three of the five
  // newest and none of the five before (MOM 7 + 3), the zone round pocket 19 and the window from pocket 9.
  const B = [5, 24, 5, 10, 16, 0, 32, 19, 26, 3];
  it.each([
    ['A, 0 first', A, 13, true, [0, 17, 25, 34, 2, 6, 21, 4, 27, 32, 15, 19, 13], 5],
    ['A without the zero', A, 13, false, [17, 25, 34, 2, 6, 21, 4, 27, 0, 32, 15, 19, 13], 5],
    // Only 13 numbers scored: the rest are 7 and 8 pockets from the middle of the window (pocket 6).
    ['A, 17 numbers', A, 17, false, [17, 25, 34, 2, 6, 21, 4, 27, 0, 32, 15, 19, 13, 36, 26, 11, 3], 5],
    ['B, 0 first', B, 13, true, [0, 5, 10, 24, 16, 23, 8, 30, 33, 32, 34, 6, 27], 13],
  ])('%s', (_, history, count, playZero, numbers, quality) => {
    const result = generate(history, { count, playZero });
    expect(result.numbers).toEqual(numbers);
    expect(result.quality).toBe(quality);
  });

  it('names the signals of each number played and none for the numbers added to reach the count', () => {
    const { reasons } = generate([17, 25, 2, 8, 30], { count: 17 });
    expect(reasons.get(17)).toEqual(['REP', 'ZONE', 'SEC']);
    expect(reasons.get(6)).toEqual(['V2', 'ZONE', 'SEC']);
    expect(reasons.get(36)).toEqual([]);
  });

  it('always puts 0 first with playZero, whatever the history', () => {
    for (const history of [[5, 5, 5, 5, 5], [26, 3, 35, 12, 28, 7, 29, 18, 22, 9, 31, 14, 20], Array.from({ length: 60 }, (_, i) => (i * 7) % 37)]) {
      for (const count of [13, 17, 24]) {
        const { numbers } = generate(history, { count });
        expect(numbers[0]).toBe(0);
        expect(numbers).toHaveLength(count);
        expect(new Set(numbers).size).toBe(count);
      }
    }
  });

  it('doubles the dormant numbers under the "dormant" strategy', () => {
    // 60 numbers from 30 pockets: 3, 7 and 12 are among the seven never seen, the first three get DORM 2, 1.5, 1.
    const pockets = [0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18];
    const history = Array.from({ length: 60 }, (_, i) => pockets[(i * 11) % 30]);
    const balanced = generate(history, { count: 24 });
    const dormant = generate(history, { count: 24, strategy: 'dormant' });
    expect([3, 7, 12].map((n) => balanced.reasons.get(n)?.includes('DORM'))).toEqual([true, true, true]);
    // Alone on DORM, 7 has 1.5 and comes after every other one-signal number; doubled to 3 it passes the V3
    // number (a tie: the lower number first) and the hot window's.
    expect(balanced.numbers.indexOf(7)).toBe(19);
    expect(dormant.numbers.indexOf(7)).toBe(12);
  });

  it('grades the quality counter', () => {
    expect([0, 3, 4, 7, 8, 20].map(qualityLabel)).toEqual(['⚠️ Faible', '⚠️ Faible', '✓ OK', '✓ OK', '🔥 FORT', '🔥 FORT']);
  });
});

describe('the weight learning', () => {
  const remembered = { numbers: [1, 2, 3], reasons: new Map([[1, ['REP', 'HOT3', 'SIG']], [2, ['V1']], [3, []]]) };

  it('moves the signals of a hit up and, on a miss, every signal that chose a number down', () => {
    const weights = new AiWeights();
    weights.learn(1, remembered);
    expect(weights.signals.REP).toEqual({ current: 10 * (1 + 0.15 * 0.8), average: 0.15, hits: 1, misses: 0 });
    expect(weights.signals.HOT3.current).toBeCloseTo(8 * 1.12);
    expect(weights.signals.V1).toEqual({ current: 6, average: 0, hits: 0, misses: 0 });

    weights.learn(30, remembered);
    const average = 0.15 * -0.3 + 0.85 * 0.15;
    expect(weights.signals.REP.average).toBeCloseTo(average);
    expect(weights.signals.REP.current).toBeCloseTo(10 * (1 + average * 0.8));
    expect(weights.signals.REP.misses).toBe(1);
    expect(weights.signals.V1.average).toBeCloseTo(-0.045);
    expect(weights.signals.V1.current).toBeCloseTo(6 * (1 - 0.045 * 0.6));
    // A hit on a number no weighted signal chose teaches nothing.
    const before = structuredClone(weights.signals);
    weights.learn(3, remembered);
    expect(weights.signals).toEqual(before);
  });

  it('keeps every weight within 0.4 and 1.8 times its base', () => {
    const weights = new AiWeights();
    for (let i = 0; i < 200; i++) weights.learn(1, remembered);
    expect(weights.signals.REP.current).toBeCloseTo(18);
    for (let i = 0; i < 400; i++) weights.learn(30, remembered);
    for (const signal of ['REP', 'HOT3', 'V1'] as const) {
      const { current } = weights.signals[signal];
      expect(current).toBeLessThan(BASE_WEIGHTS[signal]);
      expect(current).toBeGreaterThanOrEqual(0.4 * BASE_WEIGHTS[signal]);
    }
    weights.reset();
    expect(weights.signals.REP).toEqual({ current: 10, average: 0, hits: 0, misses: 0 });
  });
});

describe('the strategy switch', () => {
  it('counts a number as dormant when it comes back after more than 40 spins of the history before it', () => {
    const away = (gap: number, length = 60) => Array.from({ length }, (_, i) => (i === gap ? 7 : 1 + (i % 5)));
    expect(isDormant(away(41), 7)).toBe(true);
    expect(isDormant(away(40), 7)).toBe(false);
    // Never seen: dormant once the history is longer than 40.
    expect(isDormant(away(-1, 41), 7)).toBe(true);
    expect(isDormant(away(-1, 40), 7)).toBe(false);
    expect(isRepeated([7, ...away(18, 19)], 7)).toBe(true);
    expect(isRepeated([7, ...away(19, 19)], 7)).toBe(false);
  });

  it('leaves "balanced" after three losses for "dormant" when dormant wins are at least the repeated ones, and comes back after three wins', () => {
    const miss = { hit: false, repeated: false, dormant: false };
    const run = (s: AiStrategySwitch, outcome: typeof miss, times: number) => {
      for (let i = 0; i < times; i++) s.record(outcome);
    };
    const fromDormantWin = new AiStrategySwitch();
    fromDormantWin.record({ hit: true, repeated: true, dormant: false });
    fromDormantWin.record({ hit: true, repeated: false, dormant: true });
    run(fromDormantWin, miss, 2);
    expect(fromDormantWin.strategy).toBe('balanced');
    run(fromDormantWin, miss, 1);
    expect(fromDormantWin).toMatchObject({ strategy: 'dormant', lossRun: 0, winRun: 0, repeatWins: 1, dormantWins: 1 });
    run(fromDormantWin, miss, 3);
    expect(fromDormantWin.strategy).toBe('hot');
    // A loss breaks the run of wins.
    run(fromDormantWin, { ...miss, hit: true }, 2);
    run(fromDormantWin, miss, 1);
    run(fromDormantWin, { ...miss, hit: true }, 2);
    expect(fromDormantWin.strategy).toBe('hot');
    run(fromDormantWin, { ...miss, hit: true }, 1);
    expect(fromDormantWin.strategy).toBe('balanced');

    const fromRepeats = new AiStrategySwitch();
    fromRepeats.record({ hit: true, repeated: true, dormant: false });
    run(fromRepeats, miss, 3);
    expect(fromRepeats.strategy).toBe('hot');
  });
});
