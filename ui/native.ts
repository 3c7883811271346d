// The native commands the page can call, with their arguments and answers: one map, checked by the compiler
// at every call. `call` goes through the bridge (ui/bridge.ts) and rejects with the command's error text.
// Spin lists are newest first; result fields keep the native names and order.

import { bridgeAvailable, invoke, listen } from './bridge';

export type SpinList = number[];

export interface BacktestConfig {
  history: SpinList;
  initial_capital: number;
  chip_value: number;
  strategy: string;
  martingale_type: string;
  max_martingale: number;
  use_kelly: boolean;
  kelly_safety: number;
  min_history_for_prediction: number;
}

export interface KellyBetResult {
  recommended_bet: number | null;
  kelly_fraction: number | null;
  edge: number | null;
  should_bet: boolean;
  bet_percentage: number | null;
  max_safe_bet: number | null;
}

export interface MarkovPredictionResult {
  predictions: { number: number; probability: number; count: number }[];
  total_transitions: number;
  last_number_transitions: number;
  confidence: number;
}

export interface SignaturePredictionResult {
  predictions: number[];
  avg_distance: number;
  std_dev: number;
  consistency: number;
  distance_history: number[];
  predicted_distance_range: [number, number];
}

export interface DistanceHeatmapData {
  /** Entry k counts the throw distance k − 18. */
  distance_counts: number[];
  total_spins: number;
  hot_distances: number[];
  avg_distance: number;
  std_dev: number;
}

export interface AdvancedPredictionResult {
  predictions: { number: number; score: number; sources: string[] }[];
  markov_confidence: number;
  signature_confidence: number;
  combined_confidence: number;
  recommended_numbers: number[];
  kelly_bet: KellyBetResult;
  consensus: {
    active: boolean;
    sector_center: number | null;
    boosted_numbers: number[];
    markov_in_sector: number[];
    signature_in_sector: number[];
  };
}

export interface BacktestSpin {
  spin_index: number;
  number: number;
  bet_numbers: number[];
  stake: number;
  win: boolean;
  payout: number;
  capital_after: number;
  martingale_level: number;
}

export interface BacktestResult {
  total_spins: number;
  wins: number;
  losses: number;
  win_rate: number | null;
  final_capital: number | null;
  profit: number | null;
  profit_percent: number | null;
  max_drawdown: number | null;
  max_drawdown_percent: number | null;
  best_streak: number;
  worst_streak: number;
  roi: number | null;
  sharpe_ratio: number | null;
  total_staked: number | null;
  avg_bet: number | null;
  spin_results: BacktestSpin[];
  capital_history: (number | null)[];
  strategy_stats: {
    markov_predictions: number;
    markov_hits: number;
    signature_predictions: number;
    signature_hits: number;
    sector_coverage: number;
  };
}

/** What the analysis panel shows of a backtest: the figures it reads and the capital curve thinned to what its
 * chart draws (the capital after each bet up to 400 bets; beyond, the first, the last and the low and high of
 * each of 199 equal runs between them, in order). */
export interface BacktestSummary {
  total_spins: number;
  win_rate: number | null;
  profit: number | null;
  max_drawdown: number | null;
  best_streak: number;
  worst_streak: number;
  roi: number | null;
  sharpe_ratio: number | null;
  capital_curve: (number | null)[];
}

export interface MultiStrategySummary {
  /** [strategy name, its profit and win rate], in the native strategy order. */
  results: [string, { profit: number | null; win_rate: number | null }][];
  best_strategy: string;
  best_profit: number | null;
}

export interface MultiStrategyResult {
  /** [strategy name, its backtest], in the native strategy order. */
  results: [string, BacktestResult][];
  best_strategy: string;
  best_profit: number | null;
}

export interface MonteCarloResult {
  simulations: number;
  avg_profit: number | null;
  std_dev: number | null;
  win_probability: number;
  ruin_probability: number;
  percentile_5: number | null;
  percentile_50: number | null;
  percentile_95: number | null;
}

export interface SectorStat {
  hits: number;
  total: number;
  pct: number;
  expected: number;
  deviation: number;
}

export interface AllStatsResult {
  hot_numbers: number[];
  cold_numbers: number[];
  dormant_numbers: number[];
  sector_stats: { voisins: SectorStat; tier: SectorStat; orphelins: SectorStat; zero: SectorStat };
  number_gaps: { current: number; max: number; avg: number; alert: boolean }[];
  max_gap_alerts: number[];
}

export interface WalkForwardResult {
  windows: {
    test_start: number;
    test_end: number;
    win_rate: number | null;
    profit: number | null;
    hits: number;
    total: number;
    predicted_numbers: number[];
  }[];
  aggregate: {
    avg_win_rate: number | null;
    win_rate_std: number | null;
    worst_win_rate: number | null;
    best_win_rate: number | null;
    total_profit: number | null;
    roi: number | null;
    profitable_windows: number;
    total_windows: number;
    sharpe_ratio: number | null;
    max_drawdown: number | null;
    reliability_score: number | null;
  };
  config: {
    train_window: number;
    test_window: number;
    step_size: number;
    strategy: string;
    numbers_to_play: number;
    initial_capital: number;
    chip_value: number;
  };
}

export type BiasLevel = 'None' | 'Weak' | 'Moderate' | 'Strong' | 'InsufficientData';
export type PlayAction = 'PlayAggressive' | 'PlayNormal' | 'PlayCautious' | 'DontPlay' | 'Wait';

export interface BiasResult {
  chi_square_value: number;
  degrees_of_freedom: number;
  bias_level: BiasLevel;
  biased_numbers: {
    number: number;
    observed: number;
    expected: number;
    deviation_percent: number;
    direction: 'Hot' | 'Cold';
    contribution: number;
  }[];
  total_spins: number;
  recommendation: {
    action: PlayAction;
    confidence: number;
    suggested_numbers: number[];
    message: string;
    kelly_multiplier: number;
  };
}

export interface SectorBiasResult {
  ks_statistic: number;
  critical_value: number;
  has_sector_bias: boolean;
  dominant_sector: number[] | null;
  peak_wheel_position: number;
  message: string;
}

export interface FullBiasAnalysis {
  chi_square: BiasResult;
  ks_sector: SectorBiasResult;
  overall_bias: BiasLevel;
  suggested_numbers: number[];
  playable: boolean;
  summary: string;
}

/** One number's evidence: its exact binomial tail at 1/37, Holm-adjusted across the 37, and the posterior (flat prior) of its chance. */
export interface NumberEvidence {
  number: number;
  observed: number;
  expected: number;
  p_value: number;
  holm_p_value: number;
  /** Posterior chance that the number beats the break-even of a straight bet, 1/36. */
  edge_probability: number;
  posterior_mean: number;
  credible_low: number;
  credible_high: number;
}

/** A named sector ("voisins", "tiers", "orphelins", "zero") or a number's nine pockets ("n17"). */
export interface SectorEvidence {
  name: string;
  numbers: number[];
  observed: number;
  expected: number;
  /** The share at which a straight bet on each of its numbers breaks even: size / 36. */
  break_even: number;
  p_value: number;
  holm_p_value: number;
  edge_probability: number;
}

/** The figures behind hot numbers and sectors; null where a list without spins has no statistic. */
export interface BiasEvidence {
  total_spins: number;
  chi_square_value: number | null;
  chi_square_p_value: number | null;
  kuiper_statistic: number | null;
  kuiper_p_value: number | null;
  /** Most frequent first, then by number. */
  numbers: NumberEvidence[];
  /** The family-wise chance that some number reaches the largest count on a fair wheel, with its standard error. */
  max_count_p_value: number;
  max_count_p_error: number;
  /** voisins, tiers, orphelins, zero, then n0 to n36. */
  sectors: SectorEvidence[];
  /** Spins a 5 % one-sided test at 80 % power needs to confirm the hottest number's edge; null without an edge. */
  spins_needed: number | null;
}

/** Every command of the native table: its arguments and its answer. */
export interface NativeCommands {
  click_at_position: { args: { x: number; y: number }; result: null };
  move_mouse: { args: { x: number; y: number }; result: null };
  get_cursor_position: { args: Record<string, never>; result: [number, number] };
  set_always_on_top: { args: { value: boolean }; result: null };
  set_capture_keys: { args: { value: boolean }; result: null };
  /** The save dialog, opened on the download folder with the suggested name: the path written, or null when cancelled. */
  save_text_file: { args: { suggestedName: string; content: string }; result: string | null };
  /** The open dialog, on the download folder: the chosen file's path and text (UTF-8), or null when cancelled. */
  open_text_file: { args: Record<string, never>; result: { path: string; content: string } | null };
  run_backtest: { args: { config: BacktestConfig }; result: BacktestResult };
  compare_strategies: { args: { config: BacktestConfig }; result: MultiStrategyResult };
  /** The same replays as run_backtest and compare_strategies, answered with what the panel shows: a few kilobytes. */
  run_backtest_summary: { args: { config: BacktestConfig }; result: BacktestSummary };
  compare_strategies_summary: { args: { config: BacktestConfig }; result: MultiStrategySummary };
  run_monte_carlo: { args: { config: BacktestConfig; simulations: number }; result: MonteCarloResult };
  get_markov_predictions: {
    args: { history: SpinList; count: number; decayFactor?: number };
    result: MarkovPredictionResult;
  };
  get_signature_predictions: { args: { history: SpinList; count: number }; result: SignaturePredictionResult };
  get_distance_heatmap: { args: { history: SpinList }; result: DistanceHeatmapData };
  calculate_kelly_bet: {
    args: { capital: number; numbersPlayed: number; confidence: number; chipValue: number; safetyFactor: number };
    result: KellyBetResult;
  };
  get_advanced_predictions: {
    args: { history: SpinList; capital: number; chipValue: number; kellySafety: number; targetCount: number };
    result: AdvancedPredictionResult;
  };
  calculate_all_stats: { args: { history: SpinList }; result: AllStatsResult };
  run_walk_forward: {
    args: {
      history: SpinList;
      trainWindow?: number;
      testWindow?: number;
      stepSize?: number;
      strategy?: string;
      numbersToPlay?: number;
      initialCapital?: number;
      chipValue?: number;
    };
    result: WalkForwardResult;
  };
  detect_bias_chi_square: { args: { spins: SpinList }; result: BiasResult };
  detect_bias_sector: { args: { spins: SpinList }; result: SectorBiasResult };
  detect_bias_full: { args: { spins: SpinList }; result: FullBiasAnalysis };
  get_bias_spins_needed: { args: { currentSpins: number }; result: number };
  /** `draws` fair wheels for the Monte Carlo p-values (1 to 100000, default 10000), from `seed` (default 1). */
  get_bias_evidence: { args: { history: SpinList; draws?: number; seed?: number }; result: BiasEvidence };
}

export type CommandName = keyof NativeCommands;
export type CommandArgs<C extends CommandName> = NativeCommands[C]['args'];
export type CommandResult<C extends CommandName> = NativeCommands[C]['result'];

/** Every command name once: the compiler refuses this table when a command of the map is missing. */
const everyCommand: Record<CommandName, true> = {
  click_at_position: true,
  move_mouse: true,
  get_cursor_position: true,
  set_always_on_top: true,
  set_capture_keys: true,
  save_text_file: true,
  open_text_file: true,
  run_backtest: true,
  compare_strategies: true,
  run_backtest_summary: true,
  compare_strategies_summary: true,
  run_monte_carlo: true,
  get_markov_predictions: true,
  get_signature_predictions: true,
  get_distance_heatmap: true,
  calculate_kelly_bet: true,
  get_advanced_predictions: true,
  calculate_all_stats: true,
  run_walk_forward: true,
  detect_bias_chi_square: true,
  detect_bias_sector: true,
  detect_bias_full: true,
  get_bias_spins_needed: true,
  get_bias_evidence: true,
};
export const COMMAND_NAMES = Object.keys(everyCommand) as CommandName[];

/** What the screens need of the native side: typed calls and the shell's events. */
export interface NativeClient {
  call<C extends CommandName>(name: C, ...args: {} extends CommandArgs<C> ? [CommandArgs<C>?] : [CommandArgs<C>]): Promise<CommandResult<C>>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
}

/** The page's own client over the web view's bridge, or null outside the app. */
export function nativeClient(): NativeClient | null {
  if (!bridgeAvailable()) return null;
  return {
    call: (name, ...args) => invoke(name, (args[0] ?? {}) as Record<string, unknown>),
    listen,
  };
}
