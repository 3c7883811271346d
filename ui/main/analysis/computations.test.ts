// The analysis panel's computations: stake suggestion, converging signals, walk-forward (page-side and
// native mapping), the bias test (page-side and native mapping) and the distance wheel's drawing.
import { describe, expect, it } from 'vitest';
import type { BiasResult, DistanceHeatmapData, WalkForwardResult } from '../../native';
import { wheelOrder } from '../../wheel';
import { backtestConfig, DEFAULT_SETTINGS, percentileBar } from './backtest';
import { biasDisplay, chiSquarePValue, fromNativeBias, pageBiasTest, pValueWords } from './bias';
import { convergingSignals } from './convergence';
import { distanceSegments, distanceWheel, segmentColor } from './distanceWheel';
import { coverageQuality, recoveryMultiplier } from './stake';
import { fromNativeWalkForward, pageWalkForward, walkForwardArgs } from './walkForward';

describe('coverage quality and the recovery multiplier', () => {
  it.each([
    { name: 'nothing covered', covered: [], hot: [1], quality: 0 },
    { name: 'plain coverage', covered: [1, 2, 3, 4], hot: [], quality: 0.5 },
    { name: 'half hot, a quarter dormant, all overdue', covered: [1, 2, 3, 4], hot: [1, 2, 9], dormant: [3], alerts: [1, 2, 3, 4], quality: 0.5 + 0.1 + 0.0375 + 0.15 },
    { name: 'everything at once, capped at 1', covered: [1], hot: [1], dormant: [1], alerts: [1], quality: 1 },
  ])('quality: $name', ({ covered, hot, dormant = [], alerts = [], quality }) => {
    expect(coverageQuality({ covered: new Set(covered), hot, dormant, gapAlerts: alerts })).toBeCloseTo(quality, 10);
  });

  const base = { coveredCount: 6, basePayout: 36, chipValue: 1, quality: 0.7, aiGap: 0 };
  it.each([
    { name: 'not losing', loss: -20, m: 1 },
    { name: 'even', loss: 0, m: 1 },
    // ceil(60 × 1.1 / 30) = 3
    { name: 'a loss of 60 over 6 numbers', loss: 60, m: 3 },
    // 3 × 0.8 = 2.4
    { name: 'the same with a poor coverage', loss: 60, quality: 0.3, m: 2 },
    // 3 × 1.2 × 1.3 = 4.68
    { name: 'good coverage and a long AI gap', loss: 60, quality: 0.9, aiGap: 56, m: 5 },
    { name: 'a gap of exactly 55.5 is not long', loss: 60, aiGap: 55.5, m: 3 },
    { name: 'a huge loss stops at 100', loss: 1e6, m: 100 },
    { name: 'no net payout left', loss: 60, coveredCount: 36, m: 1 },
    { name: 'nothing covered', loss: 60, coveredCount: 0, m: 1 },
  ])('multiplier: $name', ({ m, ...over }) => {
    expect(recoveryMultiplier({ ...base, ...over })).toBe(m);
  });
});

describe('converging signals', () => {
  it('adds the trackers’ points per number and counts its sources', () => {
    const list = convergingSignals({
      signature: { consistency: 72, predictedNumbers: [5, 24, 16] },
      successors: [24, 8],
      followers: [16, 24],
    });
    // 24: signature 3 × 2 + Markov 2 × 7 + sequence 3 × 2 = 26; 16: 3 × 1 + 3 × 3 = 12; 8: 2 × 6 = 12; 5: 3 × 3 = 9.
    expect(list.map((e) => [e.number, e.score, e.convergence])).toEqual([
      [24, 26, 3],
      [16, 12, 2],
      [8, 12, 1],
      [5, 9, 1],
    ]);
    expect(list[0].sources).toEqual(['SIGNATURE', 'MARKOV', 'SEQ']);
  });

  it('leaves out a signature below 50 and weighs one below 70 by 2', () => {
    const input = (consistency: number) => ({ signature: { consistency, predictedNumbers: [5, 24] }, successors: [], followers: [] });
    expect(convergingSignals(input(49))).toEqual([]);
    expect(convergingSignals(input(50)).map((e) => e.score)).toEqual([4, 2]);
  });
});

/** n numbers cycling through 0 to 36: as even as a history of that length can be. */
const evenly = (n: number) => Array.from({ length: n }, (_, i) => i % 37);

describe('walk-forward', () => {
  it('needs 250 numbers for its first window on the page', () => {
    expect(pageWalkForward(evenly(249))).toEqual({
      source: 'page',
      windows: [],
      aggregate: { windows_run: 0, avg_profit: 0, avg_win_rate: 0, consistency: 0, reliability_score: 0, recommendation: 'INSUFFICIENT_DATA' },
    });
    const one = pageWalkForward(evenly(250));
    expect(one.windows).toHaveLength(1);
    expect(one.windows[0]).toMatchObject({ train_start: 0, train_end: 200, test_start: 200, test_end: 250 });
    expect(pageWalkForward(evenly(275)).windows).toHaveLength(2);
  });

  it('plays the training window’s 7 most frequent numbers on the older test window', () => {
    // Training: 3 and 9 lead; the rest of the top seven are the lowest numbers (ties to the lower number).
    const training = [...Array(60).fill(3), ...Array(50).fill(9), ...evenly(90)];
    // Test: 10 hits on 3, 40 misses on 36.
    const test = [...Array(10).fill(3), ...Array(40).fill(36)];
    const { windows, aggregate } = pageWalkForward([...training, ...test]);
    expect(windows[0].profit).toBe(10 * 28 - 40 * 7);
    expect(windows[0].win_rate).toBe(20);
    expect(windows[0].edge).toBeCloseTo(20 - 700 / 37, 10);
    // Profit 0: no profitable window; profit score 50; edge score min(100, 10 × 1.08) ≈ 10.8.
    expect(aggregate.consistency).toBe(0);
    expect(aggregate.reliability_score).toBeCloseTo(0.3 * 50 + 0.2 * (20 - 700 / 37) * 10, 10);
    expect(aggregate.recommendation).toBe('NOT_RECOMMENDED');
  });

  it('calls the native command with its own argument names and maps its aggregate', () => {
    expect(walkForwardArgs([3, 1], 'signature', 300, 1)).toEqual({
      history: [3, 1],
      trainWindow: 200,
      testWindow: 50,
      stepSize: 25,
      strategy: 'hot',
      numbersToPlay: 7,
      initialCapital: 300,
      chipValue: 1,
    });
    expect(walkForwardArgs([], 'markov', 300, 1).strategy).toBe('markov');

    const answer: WalkForwardResult = {
      windows: [],
      aggregate: {
        avg_win_rate: 22,
        win_rate_std: 3,
        worst_win_rate: 16,
        best_win_rate: 28,
        total_profit: 48,
        roi: 16,
        profitable_windows: 3,
        total_windows: 4,
        sharpe_ratio: 0.4,
        max_drawdown: 12,
        reliability_score: 64.5,
      },
      config: { train_window: 200, test_window: 50, step_size: 25, strategy: 'hot', numbers_to_play: 7, initial_capital: 300, chip_value: 1 },
    };
    expect(fromNativeWalkForward(answer).aggregate).toEqual({
      windows_run: 4,
      avg_win_rate: 22,
      consistency: 75,
      avg_profit: 12,
      avg_edge: 22 - 700 / 37,
      reliability_score: 64.5,
      recommendation: 'RECOMMENDED',
    });
    const none = { ...answer, aggregate: { ...answer.aggregate, total_windows: 0, profitable_windows: 0, avg_win_rate: null } };
    expect(fromNativeWalkForward(none).aggregate).toMatchObject({ windows_run: 0, consistency: 0, recommendation: 'INSUFFICIENT_DATA' });
  });
});

describe('the bias test', () => {
  it('finds no bias in 100 numbers spread as evenly as possible', () => {
    const result = pageBiasTest(evenly(100));
    expect(result.biasLevel).toBe('NONE');
    // 26 numbers seen 3 times and 11 seen twice, against 100 / 37 each.
    expect(result.chi_square).toBe(2.86);
    expect(result.biasedNumbers).toEqual([]);
    expect(result.playable).toBe(false);
    expect(biasDisplay(result.biasLevel)).toEqual({ text: 'PAS DE BIAIS', color: '#EF4444' });
  });

  it('waits for 100 numbers and then grades a wheel that favours a few numbers', () => {
    expect(pageBiasTest(evenly(99))).toMatchObject({ biasLevel: 'INSUFFICIENT_DATA', totalSpins: 99, needed: 1, playable: false });
    // 111 even numbers plus 20 more 7s and 12 more 17s.
    const biased = [...evenly(111), ...Array(20).fill(7), ...Array(12).fill(17)];
    const result = pageBiasTest(biased);
    expect(result.biasLevel).toBe('STRONG');
    expect(result.playable).toBe(true);
    // e = 143 / 37; 7 seen 23 times, 17 seen 15 times.
    const e = 143 / 37;
    expect(result.biasedNumbers).toEqual([
      { number: 7, direction: 'HOT', deviation: Math.round(((23 - e) / e) * 100) },
      { number: 17, direction: 'HOT', deviation: Math.round(((15 - e) / e) * 100) },
    ]);
  });

  const native = (bias_level: BiasResult['bias_level'], total_spins = 300): BiasResult => ({
    chi_square_value: 61.2,
    degrees_of_freedom: 36,
    bias_level,
    biased_numbers: [
      { number: 4, observed: 2, expected: 8.11, deviation_percent: -75.34, direction: 'Cold', contribution: 4.6 },
      { number: 7, observed: 16, expected: 8.11, deviation_percent: 97.33, direction: 'Hot', contribution: 7.7 },
      { number: 9, observed: 20, expected: 8.11, deviation_percent: 146.6, direction: 'Hot', contribution: 17.4 },
    ],
    total_spins,
    recommendation: { action: 'PlayNormal', confidence: 60, suggested_numbers: [9, 7], message: '', kelly_multiplier: 0.5 },
  });

  it.each([
    { level: 'Strong', shown: 'BIAIS FORT', color: '#00e676', playable: true },
    { level: 'Moderate', shown: 'BIAIS MODERE', color: '#EAB308', playable: true },
    { level: 'Weak', shown: 'BIAIS FAIBLE', color: '#F97316', playable: true },
    { level: 'None', shown: 'PAS DE BIAIS', color: '#EF4444', playable: false },
  ] as const)('shows the native level $level as $shown', ({ level, shown, color, playable }) => {
    const indicator = fromNativeBias(native(level));
    expect(biasDisplay(indicator.biasLevel)).toEqual({ text: shown, color });
    expect(indicator).toMatchObject({ chi_square: 61.2, totalSpins: 300, needed: 0, playable });
    // Only the numbers that come out too often, largest deviation first.
    expect(indicator.biasedNumbers).toEqual([
      { number: 9, direction: 'HOT', deviation: 147 },
      { number: 7, direction: 'HOT', deviation: 97 },
    ]);
  });

  it('shows a native answer without enough spins as collecting', () => {
    const indicator = fromNativeBias({ ...native('InsufficientData', 42), chi_square_value: 0, biased_numbers: [] });
    expect(indicator).toEqual({ biasLevel: 'INSUFFICIENT_DATA', chi_square: 0, totalSpins: 42, biasedNumbers: [], needed: 58, playable: false });
    expect(biasDisplay(indicator.biasLevel).text).toBe('COLLECTE EN COURS');
  });

  it('turns the chi-square into odds a player reads', () => {
    // The fixed limits are the 95 %, 99 % and 99.9 % points of 36 degrees of freedom.
    expect(chiSquarePValue(50.998, 36)).toBeCloseTo(0.05, 3);
    expect(chiSquarePValue(58.619, 36)).toBeCloseTo(0.01, 4);
    expect(chiSquarePValue(67.985, 36)).toBeCloseTo(0.001, 5);
    expect(pValueWords(0.0031)).toBe('p = 0,003 : très peu probable par hasard');
    expect(pValueWords(0.0004)).toBe('p < 0,001 : quasi impossible par hasard');
    expect(pValueWords(0.62)).toBe('p = 0,620 : normal pour une roue équilibrée');
  });
});

describe('the distance wheel', () => {
  const heatmap = (counts: Record<number, number>, hot: number[] = []): DistanceHeatmapData => {
    const distance_counts = new Array<number>(37).fill(0);
    for (const [d, c] of Object.entries(counts)) distance_counts[Number(d) + 18] = c;
    return { distance_counts, total_spins: 20, hot_distances: hot, avg_distance: 4, std_dev: 1.5, };
  };

  it('sizes and colours each distance by its share of the largest count', () => {
    const segments = distanceSegments(heatmap({ 4: 10, 5: 5, [-3]: 2 }, [4]));
    expect(segments).toHaveLength(37);
    const at = (d: number) => segments[d + 18];
    const reach = (0.95 - 0.35) * 84 * 0.4;
    expect(at(4)).toMatchObject({ t: 1, opacity: 1, color: 'hsl(45, 90%, 70%)', title: 'Distance +4: 10 fois' });
    expect(at(4).length).toBeCloseTo(reach, 10);
    expect(at(5)).toMatchObject({ t: 0.5, color: 'hsl(180, 70%, 48%)' });
    expect(at(5).length).toBeCloseTo(reach * 0.6, 10);
    expect(at(-3)).toMatchObject({ t: 0.2, color: 'hsl(220, 70%, 36%)', title: 'Distance -3: 2 fois' });
    expect(at(0)).toMatchObject({ t: 0, opacity: 0.3, color: 'hsl(220, 70%, 30%)', title: 'Distance 0: 0 fois' });
    expect(at(0).length).toBeCloseTo(reach * 0.2, 10);
    expect(segmentColor(0.8, false)).toBe('hsl(15, 90%, 54%)');
    // An empty heatmap still draws every segment at its smallest.
    expect(distanceSegments(heatmap({})).every((s) => s.t === 0)).toBe(true);
  });

  it('writes the 37 numbers in wheel order with the newest and the predicted span marked', () => {
    // Newest 0 at position 0; mean 4 ± 1.5: positions 2 to 6 after it (15 is the native signature's too).
    const wheel = distanceWheel(heatmap({ 4: 3 }), 0, [15, 36]);
    expect(wheel.labels.map((l) => l.number)).toEqual(wheelOrder);
    const colour = Object.fromEntries(wheel.labels.map((l) => [l.number, l.color]));
    expect(colour[0]).toBe('#FBBF24');
    expect([15, 19, 4, 21, 2, 36].map((n) => colour[n])).toEqual(Array(6).fill('#00e676'));
    expect([colour[32], colour[25], colour[26]]).toEqual(['#EF4444', '#EF4444', '#9CA3AF']);
    expect(wheel.arrow).toMatch(/^M[\d.]+,[\d.]+ Q90,90 [\d.]+,[\d.]+$/);
    expect([wheel.meanText, wheel.deviationText]).toEqual(['+4', '±1,5']);
  });
});

describe('the backtester', () => {
  it('sends its configuration in the command’s key order with 20 numbers before predicting', () => {
    const config = backtestConfig({ ...DEFAULT_SETTINGS, initialCapital: 500 }, [5, 17], 'tiers');
    expect(Object.entries(config)).toEqual([
      ['history', [5, 17]],
      ['initial_capital', 500],
      ['chip_value', 1],
      ['strategy', 'tiers'],
      ['martingale_type', 'classic'],
      ['max_martingale', 10],
      ['use_kelly', true],
      ['kelly_safety', 0.2],
      ['min_history_for_prediction', 20],
    ]);
  });

  it('places the Monte Carlo percentiles on a bar that holds zero', () => {
    const run = { simulations: 100, avg_profit: 0, std_dev: 1, win_probability: 40, ruin_probability: 2, percentile_5: -60, percentile_50: -10, percentile_95: 40 };
    expect(percentileBar(run)).toEqual({ low: 0, median: 0.5, high: 1, zero: 0.6 });
    expect(percentileBar({ ...run, percentile_5: 20, percentile_50: 30 })).toEqual({ low: 0.5, median: 0.75, high: 1, zero: null });
    expect(percentileBar({ ...run, percentile_50: null })).toBeNull();
  });
});
