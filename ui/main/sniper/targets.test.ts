// SNIPER's run on its own: the opening targets, the target count, the predictive boost, the ranking and the
// confidence's bias bonus.
import { describe, expect, it } from 'vitest';
import { captureLog } from '../testing/log';
import type { FullBiasAnalysis } from '../../native';
import { pocketAt, wheelPosition } from '../../wheel';
import { HitRateModel } from './models/hitRate';
import { createModels } from './models/models';
import { createNativeCache } from '../predictors/nativeCache';
import { FakeClock } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { createTrackers } from '../predictors/trackers';
import { SniperState } from './state';
import {
  Board,
  type ConfidenceInputs,
  OPENING_TARGETS,
  type RunContext,
  biasLevelOf,
  computeSniperTargets,
  optimalTargetCount,
  pickTargets,
  predictiveBoost,
  rankScores,
  signalConfidence,
  targetCount,
} from './targets';

const { lines } = captureLog({ debug: true });

function sources(seed = 7) {
  return { trackers: createTrackers(), cache: createNativeCache({ native: null, clock: new FakeClock() }), models: createModels(seededRandom(seed)) };
}

const context = (history: number[], over: Partial<RunContext> = {}): RunContext => ({
  history,
  tour: history.length,
  spinId: history.length,
  paused: false,
  capitalCurrent: 300,
  capitalOrigin: 300,
  mode: 'auto',
  fixedCount: 5,
  now: 0,
  saveMemory: () => {},
  ...over,
});

describe('a run', () => {
  it('returns zero and its neighbours at 40 % with fewer than three numbers', () => {
    const sniper = new SniperState();
    const run = computeSniperTargets(sniper, sources(), context([17, 4]));
    expect(run.targets).toEqual([0, 32, 15, 19, 4, 21, 26]);
    expect(run.targets).toEqual(OPENING_TARGETS);
    expect(run.confidence).toBe(40);
    expect(sniper.lastPredictions).toEqual([]);
    expect(sniper.positionHits.every((h) => h === 0)).toBe(true);
  });

  it('plays distinct pockets, at most the count, and judges the previous targets once per number', () => {
    const sniper = new SniperState();
    const src = sources();
    const random = seededRandom(99);
    const history: number[] = [];
    for (let spin = 1; spin <= 300; spin++) {
      history.unshift(Math.floor(random() * 37));
      if (history.length < 3) continue;
      const run = computeSniperTargets(sniper, src, context(history.slice(0, 50), { spinId: spin, tour: spin }));
      expect(new Set(run.targets).size).toBe(run.targets.length);
      expect(run.targets.every((n) => Number.isInteger(n) && n >= 0 && n <= 36)).toBe(true);
      expect(run.targets.length).toBeLessThanOrEqual(12);
      expect(run.confidence).toBeGreaterThanOrEqual(0);
      expect(run.confidence).toBeLessThanOrEqual(100);
    }
    // A second run on the same number (a "Générer" between two spins) learns nothing and judges nothing.
    const hits = [...sniper.positionHits];
    const streak = { ...sniper.streak };
    const patterns = structuredClone(sniper.followPatterns);
    computeSniperTargets(sniper, src, context(history.slice(0, 50), { spinId: 300, tour: 300 }));
    expect(sniper.positionHits).toEqual(hits);
    expect(sniper.streak).toEqual(streak);
    expect(sniper.followPatterns).toEqual(patterns);
  });

  it('does not judge while play is paused', () => {
    const sniper = new SniperState();
    const src = sources();
    computeSniperTargets(sniper, src, context([5, 17, 22], { spinId: 1 }));
    computeSniperTargets(sniper, src, context([9, 5, 17, 22], { spinId: 2, paused: true }));
    expect(sniper.sessionWins + sniper.sessionLosses).toBe(0);
    computeSniperTargets(sniper, src, context([31, 9, 5, 17, 22], { spinId: 3 }));
    expect(sniper.sessionWins + sniper.sessionLosses).toBe(1);
  });

  it('keeps native predictions outside 0 to 36 out of the targets', () => {
    const sniper = new SniperState();
    const src = sources();
    (src.cache.results as { signature: unknown }).signature = {
      predictions: [40, -1, 3.5, 7, 7],
      avg_distance: 0,
      std_dev: 0,
      consistency: 90,
      distance_history: [],
      predicted_distance_range: [0, 0],
    };
    const run = computeSniperTargets(sniper, src, context([5, 17, 22, 9]));
    expect(run.targets.every((n) => Number.isInteger(n) && n >= 0 && n <= 36)).toBe(true);
    expect(run.targets).toContain(7);
  });
});

describe('the predictive signature boost', () => {
  const w = wheelPosition(17);

  it('with a deviation of 3 targets ±2 pockets: +9 on the zone, +5 two away', () => {
    const board = new Board();
    predictiveBoost(board, w, { mean: 4, sd: 3 }, null);
    const t = w + 4;
    expect([-3, -2, -1, 0, 1, 2, 3].map((k) => board.scores[pocketAt(t + k)])).toEqual([0, 5, 7, 9, 7, 5, 0]);
    expect(board.mode).toBe('predictive');
    expect(board.strength).toBe(9);
    expect(lines().some((l) => l.includes('🎯 PREDICTIVE: pos') && l.includes('±2 (std=3.00, boost=9)'))).toBe(true);
  });

  it('is off above a deviation of 7, and says so', () => {
    const board = new Board();
    board.offer('repeat', 6);
    predictiveBoost(board, w, { mean: 4, sd: 7.5 }, null);
    expect(board.scores.every((s) => s === 0)).toBe(true);
    expect(board.mode).toBe('repeat');
    expect(lines()).toContain('[SNIPER v13.2] ⏸️ PREDICTIVE OFF: std=7.50 > 7 (bruit, pas de signature réelle)');
  });

  it('adds 4 more on ±2 pockets when a cluster sits within 4 pockets of the zone', () => {
    const alone = new Board();
    const withCluster = new Board();
    predictiveBoost(alone, w, { mean: 4, sd: 3 }, null);
    predictiveBoost(withCluster, w, { mean: 4, sd: 3 }, { centre: w + 7, count: 5, window: 8, numbers: [] });
    const diff = withCluster.scores.map((s, n) => s - alone.scores[n]);
    expect(diff.filter((d) => d === 4)).toHaveLength(5);
    expect(lines().some((l) => l.startsWith('[SNIPER v13.2] 🔥 CONVERGENCE: Cluster + Signature (écart=3'))).toBe(true);
  });
});

describe('the ranking and the targets', () => {
  it('ranks positive scores, highest first, ties by increasing number', () => {
    const scores = new Array(37).fill(0);
    Object.assign(scores, { 4: 6, 9: 6, 2: 7, 30: -1, 12: 1 });
    expect(rankScores(scores).map((r) => r.number)).toEqual([2, 4, 9, 12]);
  });

  it('gives a shorter list when fewer numbers than the count score', () => {
    const scores = new Array(37).fill(0);
    Object.assign(scores, { 4: 6, 9: 3, 2: 2 });
    expect(pickTargets(rankScores(scores), 11)).toEqual([4, 9, 2]);
    expect(pickTargets([], 11)).toEqual([]);
  });

  it('falls back to the top numbers when none scores 3', () => {
    const scores = new Array(37).fill(0);
    Object.assign(scores, { 4: 2, 9: 1, 2: 2 });
    expect(pickTargets(rankScores(scores), 2)).toEqual([2, 4]);
    expect(lines()).toContain('[SNIPER v13.2] No nums >= minScore, fallback top 2: 2,4');
  });
});

describe('the target count', () => {
  const model = (alpha: number, beta: number, coverage?: number) => {
    const m = new HitRateModel();
    m.alpha = alpha;
    m.beta = beta;
    if (coverage !== undefined) m.setCoverage(coverage);
    return m;
  };

  it.each([
    ['the prior: no count grows the capital', model(2, 2), 5, false],
    ['1 in 4 on one number, 8 outcomes', model(2, 6, 1), 5, true],
    ['1 in 7 on one number, 14 outcomes', model(2, 12, 1), 8, true],
    ['1 in 2 on 11 numbers, 100 outcomes', model(50, 50, 11), 12, true],
    ['1 in 5 on 7 numbers, 100 outcomes', model(20, 80, 7), 5, false],
  ])('%s: N* = %i', (_, hitRate, n, hasEdge) => {
    const optimal = optimalTargetCount(hitRate);
    expect(optimal).toMatchObject({ n, hasEdge });
    expect(lines().at(-1)).toMatch(new RegExp(`^\\[OPTIMAL v11\\.0\\] N\\*=${n} P=[\\d.]+% growth=[\\d.]+bps hasEdge=${hasEdge}$`));
  });

  it('gives the posterior rate of the winning count', () => {
    // w = 8: g = 0.08, scaled 0.95 for 5 numbers: 0.08 × 0.95 + 0.92 × 5/37.
    expect(optimalTargetCount(model(2, 6, 1)).p).toBeCloseTo(0.076 + (0.92 * 5) / 37, 10);
  });

  const noEdge = { n: 5, p: 0.1, growth: 0, hasEdge: false };
  const edge = { n: 4, p: 0.2, growth: 0.01, hasEdge: true };
  const capital = { capitalCurrent: 300, capitalOrigin: 300 };
  it.each([
    ['AUTO without an edge covers 11', noEdge, { mode: 'auto', fixedCount: 5, ...capital }, 11],
    ['AUTO with an edge covers at least 7', edge, { mode: 'auto', fixedCount: 5, ...capital }, 7],
    ['FIXE plays the count button', noEdge, { mode: 'fixe', fixedCount: 6, ...capital }, 6],
    ['🛡️ plays 5 at most', noEdge, { mode: 'bouclier', fixedCount: 7, ...capital }, 5],
    ['a capital under 30 % caps AUTO at 5', noEdge, { mode: 'auto', fixedCount: 5, capitalCurrent: 89, capitalOrigin: 300 }, 5],
    ['a capital under 30 % caps FIXE 7 at 5', noEdge, { mode: 'fixe', fixedCount: 7, capitalCurrent: 89, capitalOrigin: 300 }, 5],
    ['a capital of exactly 30 % is not capped', noEdge, { mode: 'auto', fixedCount: 5, capitalCurrent: 90, capitalOrigin: 300 }, 11],
  ] as const)('%s', (_, optimal, ctx, count) => {
    expect(targetCount(optimal, ctx)).toBe(count);
  });

  it('logs the critical capital', () => {
    targetCount(noEdge, { mode: 'auto', fixedCount: 5, capitalCurrent: 60, capitalOrigin: 300 });
    expect(lines()).toContain('[SAFETY v14.1] Capital CRITIQUE 20.0% → max 5 nums');
  });
});

describe('the confidence', () => {
  const inputs = (biasLevel: string | null): ConfidenceInputs => ({
    neighbours: { active: false, z: 0 },
    sector: { active: true, z: 2 },
    hotZones: { usable: false, z: 0 },
    momentum: { active: false, z: 0 },
    repeatActive: false,
    factor: () => 1,
    streakLosses: 0,
    coldStreak: 0,
    sessionStopped: false,
    biasLevel,
  });
  const bias = (overall: string): FullBiasAnalysis => ({ overall_bias: overall, chi_square: { bias_level: overall } }) as unknown as FullBiasAnalysis;
  const logistic = (z: number) => 1 / (1 + Math.exp(-z));
  const expected = (sum: number) => Math.round(20 + 75 * logistic(sum));

  it.each([
    ['Strong', 0.4 + 0.5],
    ['STRONG', 0.4 + 0.5],
    ['Moderate', 0.4 + 0.25],
    ['Weak', 0.4 + 0.1],
    ['None', 0.4 - 0.1],
    ['InsufficientData', 0.4],
  ])('the native level %s counts as its capital-letter text', (level, sum) => {
    expect(signalConfidence(inputs(biasLevelOf(bias(level))))).toBe(expected(sum));
  });

  it('takes no bias into account without a result', () => {
    expect(biasLevelOf(null)).toBeNull();
    expect(signalConfidence(inputs(null))).toBe(expected(0.4));
  });

  it('falls with a losing streak, a cold run and a stopped session', () => {
    const worst = { ...inputs(null), streakLosses: 6, coldStreak: 8, sessionStopped: true };
    expect(signalConfidence(worst)).toBe(expected(0.4 - 0.3 - 0.3 - 0.8));
  });
});
