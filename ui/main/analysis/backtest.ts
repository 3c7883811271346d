// The native backtester as the panel drives it: its settings, the configuration record it sends, the guards
// of its buttons and the rows it shows for a backtest, a comparison and a Monte Carlo run.

import type { BacktestConfig, BacktestSummary, MonteCarloResult, MultiStrategySummary } from '../../native';
import { formatDecimal, formatMoney, formatSignedDecimal } from '../../money';

export const STRATEGIES = [
  { key: 'sniper', label: 'SNIPER (Combinée)' },
  { key: 'markov', label: 'Chaînes de Markov' },
  { key: 'signature', label: 'Signature Croupier' },
  { key: 'sectors', label: 'Secteurs Chauds' },
  { key: 'tiers', label: 'Tiers du Cylindre' },
  { key: 'voisins', label: 'Voisins du Zéro' },
  { key: 'orphelins', label: 'Orphelins' },
] as const;

export const MARTINGALES = [
  { key: 'classic', label: 'Classique (x1→x2→x3)' },
  { key: 'aggressive', label: 'Aggressive (récup pertes)' },
] as const;

export interface BacktesterSettings {
  enabled: boolean;
  selectedStrategy: string;
  useKelly: boolean;
  kellySafety: number;
  martingaleType: string;
  maxMartingale: number;
  initialCapital: number;
  chipValue: number;
}

export const DEFAULT_SETTINGS: Readonly<BacktesterSettings> = {
  enabled: false,
  selectedStrategy: 'sniper',
  useKelly: true,
  kellySafety: 0.2,
  martingaleType: 'classic',
  maxMartingale: 10,
  initialCapital: 300,
  chipValue: 1,
};

export const CAPITAL_RANGE = { min: 10, max: 10000 } as const;
export const KELLY_RANGE = { min: 0.05, max: 0.5, step: 0.05 } as const;
export const MIN_BACKTEST_SPINS = 50;
export const MIN_WALK_FORWARD_SPINS = 100;
export const MONTE_CARLO_RUNS = 100;

/** The configuration record in the command's key order. */
export function backtestConfig(settings: BacktesterSettings, history: readonly number[], strategy = settings.selectedStrategy): BacktestConfig {
  return {
    history: [...history],
    initial_capital: settings.initialCapital,
    chip_value: settings.chipValue,
    strategy,
    martingale_type: settings.martingaleType,
    max_martingale: settings.maxMartingale,
    use_kelly: settings.useKelly,
    kelly_safety: settings.kellySafety,
    min_history_for_prediction: 20,
  };
}

/** A typed capital brought into the allowed range (the previous value when it is not a number). */
export function clampCapital(value: number, previous: number): number {
  if (!Number.isFinite(value)) return previous;
  return Math.min(CAPITAL_RANGE.max, Math.max(CAPITAL_RANGE.min, value));
}

/** A strategy's key in capitals, as the results name it; the one English key gets its French word. */
const FRENCH_NAMES: Readonly<Record<string, string>> = { sectors: 'SECTEURS' };
export const strategyName = (key: string) => FRENCH_NAMES[key] ?? key.toUpperCase();

/** When a result was computed: the game (its start stamp) and its tour then. */
export interface RunMark {
  game: string | null;
  tour: number;
}

/** Says what a kept result was computed on, and how many spins came since (it does not follow the game). */
export function runNote(ran: RunMark, now: RunMark): { text: string; stale: boolean } {
  if (ran.game !== now.game) return { text: "Calculé sur une partie précédente : relancez pour l'actualiser", stale: true };
  const since = now.tour - ran.tour;
  if (since < 0) return { text: `Calculé au tour #${ran.tour}, l'historique a changé depuis : relancez pour l'actualiser`, stale: true };
  if (since === 0) return { text: `Calculé au tour #${ran.tour}`, stale: false };
  return { text: `Calculé au tour #${ran.tour} · ${since} spin${since > 1 ? 's' : ''} depuis : relancez pour l'actualiser`, stale: true };
}

const or0 = (x: number | null | undefined) => x ?? 0;

export interface Row {
  label: string;
  value: string;
}

export function backtestRows(r: BacktestSummary): Row[] {
  return [
    { label: 'Spins testés', value: String(r.total_spins) },
    { label: 'Win Rate', value: `${formatDecimal(or0(r.win_rate), 1)}%` },
    { label: 'Profit', value: `${formatMoney(or0(r.profit))}€` },
    { label: 'ROI', value: `${formatSignedDecimal(or0(r.roi), 1)}%` },
    { label: 'Max Drawdown', value: `-${formatMoney(or0(r.max_drawdown))}€` },
    { label: 'Sharpe', value: formatDecimal(or0(r.sharpe_ratio), 2) },
  ];
}

/** The capital along the replay, the unknown values left out. */
export function capitalCurve(r: BacktestSummary): number[] {
  return r.capital_curve.filter((c): c is number => c !== null && Number.isFinite(c));
}

export interface ComparisonRow {
  name: string;
  profit: string;
  winRate: string;
  best: boolean;
}

/** Every strategy, the most profitable first. */
export function comparisonRows(r: MultiStrategySummary): ComparisonRow[] {
  return [...r.results]
    .sort(([, a], [, b]) => or0(b.profit) - or0(a.profit))
    .map(([name, result]) => ({
      name: strategyName(name),
      profit: `${formatSignedDecimal(or0(result.profit), 0)}€`,
      winRate: `${Math.round(or0(result.win_rate))}%`,
      best: name === r.best_strategy,
    }));
}

export function monteCarloRows(r: MonteCarloResult): Row[] {
  return [
    { label: 'Profit moyen', value: `${formatMoney(or0(r.avg_profit))}€` },
    { label: 'Prob. Gain', value: `${formatDecimal(r.win_probability, 0)}%` },
    { label: 'Prob. Ruine', value: `${formatDecimal(r.ruin_probability, 1)}%` },
    { label: 'Écart-type', value: `±${formatMoney(or0(r.std_dev))}` },
  ];
}

export const euros = (x: number | null) => `${formatSignedDecimal(or0(x), 0)}€`;

/** The 5 %, 50 % and 95 % profits as positions 0 to 1 along a bar that also shows where 0 lies. */
export interface RangeBar {
  low: number;
  median: number;
  high: number;
  /** Position of a zero profit, or null when the range lies wholly on one side. */
  zero: number | null;
}

export function percentileBar(r: MonteCarloResult): RangeBar | null {
  const { percentile_5: p5, percentile_50: p50, percentile_95: p95 } = r;
  if (p5 === null || p50 === null || p95 === null) return null;
  const lo = Math.min(p5, 0);
  const hi = Math.max(p95, 0);
  const span = hi - lo || 1;
  const at = (x: number) => (x - lo) / span;
  return { low: at(p5), median: at(p50), high: at(p95), zero: lo < 0 && hi > 0 ? at(0) : null };
}
