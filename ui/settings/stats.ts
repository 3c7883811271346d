// The statistics tab's rules: result entries from the saved game summaries or from the profit
// entries, the summary cards, the best streak, today's result, the capital behind the daily
// limits, the limits themselves, the day status, the periods of the chart and the recent list.
import { addMoney } from '../money';
import type { DocumentData, QueryDoc } from '../cloud/service';
import { dateOf, euros, wholeEuros } from './format';

export type ChartRange = 'day' | 'week' | 'month' | 'year';

/** One result, oldest first in the tab's list. `spins` and `duration` come from game summaries. */
export interface ResultEntry {
  date: Date;
  value: number;
  spins?: number;
  duration?: number;
  bets?: number;
  wins?: number;
}

/** A saved game summary as the tab reads it. */
export interface GameResult extends ResultEntry {
  spins: number;
  duration: number;
  capitalStart: number | null;
  capitalEnd: number | null;
}

export interface Extreme {
  date: Date | null;
  value: number;
}

export interface Summary {
  won: number;
  lost: number;
  winRate: number;
  best: Extreme;
  worst: Extreme;
}

export const EMPTY_SUMMARY: Summary = {
  won: 0,
  lost: 0,
  winRate: 0,
  best: { date: null, value: 0 },
  worst: { date: null, value: 0 },
};

export const DEFAULT_CAPITAL = 100;
export const MIN_DAILY_OBJECTIVE = 1;
export const MIN_DAILY_STOP_LOSS = 2;
export const RECENT_RESULTS = 10;

const numberOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
/** A capital figure counts when it is a number other than zero. */
const capitalFigure = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) && value !== 0 ? value : null);

/** The profit entries (`pnl_entries`, ordered by `ts`): one result each. */
export function resultsFromPnlEntries(docs: readonly QueryDoc[], now: Date): ResultEntry[] {
  return docs.map(({ data }) => ({
    date: dateOf(data.ts) ?? now,
    value: numberOr(data.value, 0),
    bets: numberOr(data.bets, 0),
    wins: numberOr(data.wins, 0),
  }));
}

/** The saved game summaries, oldest first; a result is `profit`, else `pnl`. */
export function gameResults(docs: readonly QueryDoc[], now: Date): GameResult[] {
  const games = docs.map(({ data }) => ({
    date: dateOf(data.createdAt) ?? now,
    value: numberOr(data.profit, numberOr(data.pnl, 0)),
    spins: numberOr(data.spins, numberOr(data.totalPlayed, 0)),
    duration: numberOr(data.duration, 0),
    capitalStart: capitalFigure(data.capitalStart),
    capitalEnd: capitalFigure(data.capitalEnd),
  }));
  return games.sort((a, b) => a.date.getTime() - b.date.getTime());
}

/**
 * The list the tab shows: the game summaries when there is at least one, else the profit
 * entries (which only stand in until a first game is saved, so nothing is counted twice).
 */
export function shownResults(games: readonly ResultEntry[] | null, entries: readonly ResultEntry[]): readonly ResultEntry[] {
  return games && games.length > 0 ? games : entries;
}

/** Won, lost, win rate and the extremes (the earlier entry wins a tie); null for no entry. */
export function summarize(results: readonly ResultEntry[]): Summary | null {
  if (results.length === 0) return null;
  let best = results[0];
  let worst = results[0];
  for (const entry of results) {
    if (entry.value > best.value) best = entry;
    if (entry.value < worst.value) worst = entry;
  }
  const won = results.filter((r) => r.value > 0).length;
  return {
    won,
    lost: results.filter((r) => r.value < 0).length,
    winRate: Math.round((won / results.length) * 100),
    best: { date: best.date, value: best.value },
    worst: { date: worst.date, value: worst.value },
  };
}

/** The longest run of games in a row with a positive result (games oldest first). */
export function bestStreak(games: readonly ResultEntry[]): number {
  let best = 0;
  let run = 0;
  for (const game of games) {
    run = game.value > 0 ? run + 1 : 0;
    best = Math.max(best, run);
  }
  return best;
}

const sameLocalDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/** Sum of the results of the games saved on today's local date. */
export function todayResult(games: readonly ResultEntry[], now: Date): number {
  return addMoney(...games.filter((g) => sameLocalDay(g.date, now)).map((g) => g.value));
}

/**
 * The capital behind the daily limits: the saved game's starting capital, else its current one,
 * else 100; at 1 € or less, the latest game summary's starting capital, else its final one, else 100.
 */
export function dailyCapital(gameState: DocumentData | null, latestGame: GameResult | undefined): number {
  const saved =
    capitalFigure(gameState?.capitalOrigin) ?? capitalFigure(gameState?.capitalCurrent) ?? capitalFigure(gameState?.capital);
  const capital = saved ?? DEFAULT_CAPITAL;
  if (capital > 1) return capital;
  return latestGame?.capitalStart ?? latestGame?.capitalEnd ?? DEFAULT_CAPITAL;
}

export interface DailyLimits {
  dailyObjective: number;
  dailyStopLoss: number;
}

/** Whole euros of the capital, with floors of 1 € (objective) and 2 € (stop-loss). */
export function dailyLimits(capital: number, dailyGainPct: number, dailyLossPct: number): DailyLimits {
  return {
    dailyObjective: Math.max(MIN_DAILY_OBJECTIVE, Math.round((capital * dailyGainPct) / 100)),
    dailyStopLoss: Math.max(MIN_DAILY_STOP_LOSS, Math.round((capital * dailyLossPct) / 100)),
  };
}

export type DayState = 'reached' | 'stopped' | 'ahead' | 'behind';

export interface DayStatus {
  state: DayState;
  title: string;
  detail: string | null;
}

export function dayStatus(today: number, { dailyObjective, dailyStopLoss }: DailyLimits): DayStatus {
  if (today >= dailyObjective) {
    return {
      state: 'reached',
      title: 'Objectif atteint !',
      detail: "Sécurisez vos gains. Il est recommandé d'arrêter pour aujourd'hui.",
    };
  }
  if (today <= -dailyStopLoss) {
    return {
      state: 'stopped',
      title: 'Stop-Loss journalier atteint',
      detail: "Arrêtez de jouer aujourd'hui. Revenez demain avec un esprit frais.",
    };
  }
  if (today >= 0) {
    return { state: 'ahead', title: `Encore ${euros(addMoney(dailyObjective, -today))} pour atteindre l'objectif`, detail: null };
  }
  return {
    state: 'behind',
    title: `Attention — ${euros(-today)} de perte aujourd'hui. Limite: ${wholeEuros(dailyStopLoss)}€`,
    detail: null,
  };
}

/** The day bar: a gain part to the right of the centre or a loss part to its left, in % of the bar. */
export function dayBar(today: number, { dailyObjective, dailyStopLoss }: DailyLimits): { side: 'gain' | 'loss'; percent: number } {
  const share = (amount: number, limit: number) => (limit > 0 ? Math.min(50, (amount / limit) * 50) : 0);
  return today >= 0 ? { side: 'gain', percent: share(today, dailyObjective) } : { side: 'loss', percent: share(-today, dailyStopLoss) };
}

/** Colour of the objective's icon: gain once reached, loss at or below minus the objective. */
export function objectiveTone(today: number, { dailyObjective }: DailyLimits): 'gain' | 'loss' | 'neutral' {
  if (today >= dailyObjective) return 'gain';
  if (today <= -dailyObjective) return 'loss';
  return 'neutral';
}

export interface Period {
  start: Date;
  value: number;
}

/** The local start of the period holding `date`: its day, its week's Monday, its month, its year. */
export function periodStart(date: Date, range: ChartRange): Date {
  const y = date.getFullYear();
  const m = date.getMonth();
  const d = date.getDate();
  if (range === 'day') return new Date(y, m, d);
  if (range === 'week') return new Date(y, m, d - ((date.getDay() + 6) % 7));
  if (range === 'month') return new Date(y, m, 1);
  return new Date(y, 0, 1);
}

/** The results summed by period, periods in order. */
export function aggregateByRange(results: readonly ResultEntry[], range: ChartRange): Period[] {
  const sums = new Map<number, number[]>();
  for (const entry of results) {
    const start = periodStart(entry.date, range).getTime();
    sums.set(start, [...(sums.get(start) ?? []), entry.value]);
  }
  return [...sums.entries()]
    .sort(([a], [b]) => a - b)
    .map(([start, values]) => ({ start: new Date(start), value: addMoney(...values) }));
}

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** The chart's label under a period: "05/03" for days and weeks, "03/2025" for months, "2025". */
export function periodLabel(start: Date, range: ChartRange): string {
  if (range === 'year') return String(start.getFullYear());
  if (range === 'month') return `${twoDigits(start.getMonth() + 1)}/${start.getFullYear()}`;
  return `${twoDigits(start.getDate())}/${twoDigits(start.getMonth() + 1)}`;
}

/** The latest entries, newest first. */
export function recentResults(results: readonly ResultEntry[]): ResultEntry[] {
  return results.slice(-RECENT_RESULTS).reverse();
}
