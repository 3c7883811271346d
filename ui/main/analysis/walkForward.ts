// Walk-forward validation as the panel shows it: the native command's arguments and the mapping of its
// answer, the page's own replay (used when the command fails), and the verdict drawn from the reliability.

import type { NativeCommands, WalkForwardResult } from '../../native';
import { POCKETS } from '../../wheel';

export const TRAIN_WINDOW = 200;
export const TEST_WINDOW = 50;
export const STEP_SIZE = 25;
export const NUMBERS_TO_PLAY = 7;
/** The win rate of any 7 numbers on a fair wheel, in percent. */
const BASE_WIN_RATE = (100 * NUMBERS_TO_PLAY) / POCKETS;

export type Recommendation = 'STRONGLY_RECOMMENDED' | 'RECOMMENDED' | 'CAUTIOUS' | 'NOT_RECOMMENDED' | 'INSUFFICIENT_DATA';

export interface WalkForwardWindow {
  train_start: number;
  train_end: number;
  test_start: number;
  test_end: number;
  profit: number;
  win_rate: number;
  edge: number;
}

export interface WalkForwardAggregate {
  windows_run: number;
  avg_profit: number;
  avg_win_rate: number;
  consistency: number;
  /** Absent while nothing ran. */
  avg_edge?: number;
  reliability_score: number;
  recommendation: Recommendation;
}

export interface WalkForwardSummary {
  /** Where the figures come from: the native command or the page's fallback. */
  source: 'native' | 'page';
  windows: WalkForwardWindow[];
  aggregate: WalkForwardAggregate;
}

export function recommendationFor(reliability: number): Recommendation {
  if (reliability >= 70) return 'STRONGLY_RECOMMENDED';
  if (reliability >= 60) return 'RECOMMENDED';
  if (reliability >= 50) return 'CAUTIOUS';
  return 'NOT_RECOMMENDED';
}

const BADGES: Partial<Record<Recommendation, string>> = {
  STRONGLY_RECOMMENDED: '✓✓ VALIDE',
  RECOMMENDED: '✓ VALIDE',
  CAUTIOUS: '⚠ PRUDENCE',
  NOT_RECOMMENDED: '✗ A RISQUE',
};

export function recommendationBadge(recommendation: Recommendation): string {
  return BADGES[recommendation] ?? '? DONNEES';
}

/** The log line's verdict: a strategy is validated from a reliability of 60. */
export function reliabilityVerdict(reliability: number): string {
  return `[WALK-FORWARD] Fiabilite: ${reliability}% - ${reliability >= 60 ? 'STRATEGIE VALIDEE' : 'STRATEGIE A RISQUE'}`;
}

/** Strategies the native walk-forward trains itself; any other backtest strategy is validated as "hot". */
const NATIVE_STRATEGIES = new Set(['sniper', 'markov']);

export function walkForwardArgs(
  history: readonly number[],
  strategy: string,
  initialCapital: number,
  chipValue: number,
): NativeCommands['run_walk_forward']['args'] {
  return {
    history: [...history],
    trainWindow: TRAIN_WINDOW,
    testWindow: TEST_WINDOW,
    stepSize: STEP_SIZE,
    strategy: NATIVE_STRATEGIES.has(strategy) ? strategy : 'hot',
    numbersToPlay: NUMBERS_TO_PLAY,
    initialCapital,
    chipValue,
  };
}

/** The native answer in the panel's terms; null figures count as 0. */
export function fromNativeWalkForward(result: WalkForwardResult): WalkForwardSummary {
  const a = result.aggregate;
  const runs = a.total_windows;
  const avgWinRate = a.avg_win_rate ?? 0;
  const reliability = a.reliability_score ?? 0;
  const windows = result.windows.map((w) => ({
    train_start: w.test_start - result.config.train_window,
    train_end: w.test_start,
    test_start: w.test_start,
    test_end: w.test_end,
    profit: w.profit ?? 0,
    win_rate: w.win_rate ?? 0,
    edge: (w.win_rate ?? 0) - BASE_WIN_RATE,
  }));
  if (runs === 0) return { source: 'native', windows, aggregate: emptyAggregate() };
  return {
    source: 'native',
    windows,
    aggregate: {
      windows_run: runs,
      avg_win_rate: avgWinRate,
      consistency: (a.profitable_windows / runs) * 100,
      avg_profit: (a.total_profit ?? 0) / runs,
      avg_edge: avgWinRate - BASE_WIN_RATE,
      reliability_score: reliability,
      recommendation: recommendationFor(reliability),
    },
  };
}

const emptyAggregate = (): WalkForwardAggregate => ({
  windows_run: 0,
  avg_profit: 0,
  avg_win_rate: 0,
  consistency: 0,
  reliability_score: 0,
  recommendation: 'INSUFFICIENT_DATA',
});

/** The 7 numbers seen most in the window, ties to the lower number. */
function mostFrequent(spins: readonly number[]): Set<number> {
  const counts = new Array<number>(POCKETS).fill(0);
  for (const n of spins) if (n >= 0 && n < POCKETS) counts[n] += 1;
  const order = counts.map((count, n) => ({ n, count })).sort((a, b) => b.count - a.count || a.n - b.n);
  return new Set(order.slice(0, NUMBERS_TO_PLAY).map((e) => e.n));
}

const mean = (values: readonly number[]) => values.reduce((sum, v) => sum + v, 0) / values.length;

/**
 * The page's own walk-forward over the history (newest first): each training window of 200 picks its 7
 * most frequent numbers and the 50 older numbers after it are played 1 unit each (+28 on a hit, −7 on a miss).
 */
export function pageWalkForward(history: readonly number[]): WalkForwardSummary {
  const windows: WalkForwardWindow[] = [];
  for (let s = 0; s + TRAIN_WINDOW + TEST_WINDOW <= history.length; s += STEP_SIZE) {
    const picked = mostFrequent(history.slice(s, s + TRAIN_WINDOW));
    const test = history.slice(s + TRAIN_WINDOW, s + TRAIN_WINDOW + TEST_WINDOW);
    const hits = test.filter((n) => picked.has(n)).length;
    const winRate = (hits / TEST_WINDOW) * 100;
    windows.push({
      train_start: s,
      train_end: s + TRAIN_WINDOW,
      test_start: s + TRAIN_WINDOW,
      test_end: s + TRAIN_WINDOW + TEST_WINDOW,
      profit: hits * 28 - (TEST_WINDOW - hits) * 7,
      win_rate: winRate,
      edge: winRate - BASE_WIN_RATE,
    });
  }
  if (windows.length === 0) return { source: 'page', windows, aggregate: emptyAggregate() };

  const avgProfit = mean(windows.map((w) => w.profit));
  const avgWinRate = mean(windows.map((w) => w.win_rate));
  const avgEdge = mean(windows.map((w) => w.edge));
  const consistency = (windows.filter((w) => w.profit > 0).length / windows.length) * 100;
  const profitScore = avgProfit > 0 ? Math.min(100, (avgProfit / 10) * 100) : Math.max(0, 50 + avgProfit);
  const edgeScore = avgEdge > 0 ? Math.min(100, avgEdge * 10) : 0;
  const reliability = 0.5 * consistency + 0.3 * profitScore + 0.2 * edgeScore;
  return {
    source: 'page',
    windows,
    aggregate: {
      windows_run: windows.length,
      avg_profit: avgProfit,
      avg_win_rate: avgWinRate,
      consistency,
      avg_edge: avgEdge,
      reliability_score: reliability,
      recommendation: recommendationFor(reliability),
    },
  };
}
