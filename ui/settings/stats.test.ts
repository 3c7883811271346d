import { describe, expect, it } from 'vitest';
import { DEFAULT_PERCENTS, GAIN_PCT_KEY, LOSS_PCT_KEY, PRESETS, loadDailyPercents, saveDailyPercents } from './dailySettings';
import {
  aggregateByRange,
  bestStreak,
  dailyCapital,
  dailyLimits,
  dayBar,
  dayStatus,
  gameResults,
  recentResults,
  shownResults,
  summarize,
  todayResult,
  type GameResult,
  type ResultEntry,
} from './stats';

// Local dates, so the cases hold in any time zone.
const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h);
const entry = (date: Date, value: number): ResultEntry => ({ date, value });
const starts = (periods: { start: Date; value: number }[]) =>
  periods.map((p) => [p.start.getFullYear(), p.start.getMonth() + 1, p.start.getDate(), p.value]);

describe('aggregateByRange', () => {
  // Sunday 29 Dec 2024, Monday 30 Dec 2024 (late evening), Wednesday 1 Jan 2025, Wednesday 8 Jan 2025.
  const results = [
    entry(at(2024, 12, 29, 23), 10),
    entry(at(2024, 12, 30, 0), -4),
    entry(at(2024, 12, 30, 23), 1.1),
    entry(at(2025, 1, 1), 2.2),
    entry(at(2025, 1, 8), -1),
  ];

  it.each([
    ['day', [[2024, 12, 29, 10], [2024, 12, 30, -2.9], [2025, 1, 1, 2.2], [2025, 1, 8, -1]]],
    // Weeks start on Monday: the Sunday is in the week of 23 December, the Monday and the New Year's Day share one.
    ['week', [[2024, 12, 23, 10], [2024, 12, 30, -0.7], [2025, 1, 6, -1]]],
    ['month', [[2024, 12, 1, 7.1], [2025, 1, 1, 1.2]]],
    ['year', [[2024, 1, 1, 7.1], [2025, 1, 1, 1.2]]],
  ] as const)('sums by %s, periods in order', (range, expected) => {
    expect(starts(aggregateByRange([...results].reverse(), range))).toEqual(expected);
  });

  it('has a single period for one day, so the chart gives way to its notice', () => {
    expect(aggregateByRange([entry(at(2025, 3, 4, 9), 5), entry(at(2025, 3, 4, 21), -2)], 'day')).toHaveLength(1);
    expect(aggregateByRange([], 'year')).toEqual([]);
  });
});

describe('the summary', () => {
  it('counts won and lost, rounds the win rate, and keeps the earlier of equal extremes', () => {
    const summary = summarize([entry(at(2025, 1, 1), 5), entry(at(2025, 1, 2), 0), entry(at(2025, 1, 3), -3), entry(at(2025, 1, 4), 5)]);
    expect(summary).toEqual({
      won: 2,
      lost: 1,
      winRate: 50,
      best: { date: at(2025, 1, 1), value: 5 },
      worst: { date: at(2025, 1, 3), value: -3 },
    });
    expect(summarize([entry(at(2025, 1, 1), 1), entry(at(2025, 1, 2), 1), entry(at(2025, 1, 3), -1)])?.winRate).toBe(67);
    expect(summarize([])).toBeNull();
  });

  it.each([
    ['three won, one lost, two won', [1, 2, 3, -1, 4, 5], 3],
    ['a result of 0 ends a run', [1, 2, 0, 3], 2],
    ['no win', [-1, 0], 0],
  ])('best streak: %s', (_case, values, streak) => {
    expect(bestStreak(values.map((value, i) => entry(at(2025, 1, i + 1), value)))).toBe(streak);
  });

  it('reads game summaries oldest first, with profit before pnl and spins before totalPlayed', () => {
    const doc = (id: string, data: Record<string, unknown>) => ({ id, path: `users/u/sessions/${id}`, data });
    const games = gameResults(
      [
        doc('b', { profit: -2, pnl: 9, totalPlayed: 7, createdAt: { toDate: () => at(2025, 2, 2) } }),
        doc('a', { pnl: 4, spins: 3, duration: 60, createdAt: at(2025, 2, 1), capitalStart: 0, capitalEnd: 80 }),
      ],
      at(2025, 3, 1),
    );
    expect(games.map((g) => [g.value, g.spins, g.duration, g.capitalStart, g.capitalEnd])).toEqual([
      [4, 3, 60, null, 80],
      [-2, 7, 0, null, null],
    ]);
  });

  it('lets the game summaries prevail over the profit entries, which stand in only while there is none', () => {
    const games = [entry(at(2025, 1, 1), 5)];
    const entries = [entry(at(2025, 1, 1), 1), entry(at(2025, 1, 1), 2)];
    expect(shownResults(games, entries)).toBe(games);
    expect(shownResults([], entries)).toBe(entries);
    expect(shownResults(null, entries)).toBe(entries);
  });

  it('sums today\'s games and lists the ten latest, newest first', () => {
    const now = at(2025, 5, 10, 18);
    const games = Array.from({ length: 12 }, (_, i) => entry(at(2025, 5, i < 9 ? 1 : 10, 8 + i), 0.1 * (i + 1)));
    expect(todayResult(games, now)).toBe(3.3);
    expect(recentResults(games).map((g) => g.value)).toEqual(games.slice(2).reverse().map((g) => g.value));
  });
});

describe('the daily limits', () => {
  it.each([
    [300, 8, 15, 24, 45],
    [300, 15, 25, 45, 75],
    [5, 8, 15, 1, 2], // floors: 0.4 and 0.75
    [100, 5, 10, 5, 10],
    [130, 5, 5, 7, 7], // 6.5 rounds up
  ])('capital %d at %d/%d %% gives an dailyObjective of %d € and a stop-loss of %d €', (capital, gain, loss, dailyObjective, dailyStopLoss) => {
    expect(dailyLimits(capital, gain, loss)).toEqual({ dailyObjective, dailyStopLoss });
  });

  const game = (capitalStart: number | null, capitalEnd: number | null): GameResult =>
    ({ date: new Date(0), value: 0, spins: 0, duration: 0, capitalStart, capitalEnd });

  it.each([
    ['the starting capital', { capitalOrigin: 250, capitalCurrent: 300 }, undefined, 250],
    ['the current capital without a start', { capitalOrigin: 0, capitalCurrent: 300 }, undefined, 300],
    ['the plain capital field', { capital: 40 }, undefined, 40],
    ['100 without a saved game', null, game(500, 600), 100],
    ['100 for a cleared game', { cleared: true }, game(500, 600), 100],
    ['the latest game\'s start at 1 € or less', { capitalOrigin: 1 }, game(500, 600), 500],
    ['the latest game\'s end without a start', { capitalCurrent: 0.5 }, game(null, 600), 600],
    ['100 without any game', { capitalOrigin: 0.5 }, undefined, 100],
  ])('capital: %s', (_case, gameState, latest, capital) => {
    expect(dailyCapital(gameState, latest)).toBe(capital);
  });

  it.each([
    [24, 'reached', 'Objectif atteint !'],
    [10, 'ahead', "Encore 14,00€ pour atteindre l'objectif"],
    [0, 'ahead', "Encore 24,00€ pour atteindre l'objectif"],
    [-12.5, 'behind', "Attention — 12,50€ de perte aujourd'hui. Limite: 45€"],
    [-45, 'stopped', 'Stop-Loss journalier atteint'],
  ])('today at %d € is %s: "%s"', (today, state, title) => {
    const status = dayStatus(today, { dailyObjective: 24, dailyStopLoss: 45 });
    expect([status.state, status.title]).toEqual([state, title]);
  });

  it('fills the day bar from the centre, at most half of it', () => {
    const limits = { dailyObjective: 20, dailyStopLoss: 40 };
    expect(dayBar(10, limits)).toEqual({ side: 'gain', percent: 25 });
    expect(dayBar(60, limits)).toEqual({ side: 'gain', percent: 50 });
    expect(dayBar(-10, limits)).toEqual({ side: 'loss', percent: 12.5 });
    expect(dayBar(0, { dailyObjective: 0, dailyStopLoss: 0 })).toEqual({ side: 'gain', percent: 0 });
  });
});

describe('the stored percentages', () => {
  const memory = (entries: Record<string, string> = {}) => {
    const map = new Map(Object.entries(entries));
    return { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), map };
  };

  it.each([
    ['nothing stored', {}, DEFAULT_PERCENTS],
    ['decimal text', { [GAIN_PCT_KEY]: '12', [LOSS_PCT_KEY]: '20.5' }, { dailyGainPct: 12, dailyLossPct: 20.5 }],
    ['unreadable text', { [GAIN_PCT_KEY]: 'beaucoup', [LOSS_PCT_KEY]: '' }, DEFAULT_PERCENTS],
    ['values off the sliders', { [GAIN_PCT_KEY]: '90', [LOSS_PCT_KEY]: '1' }, { dailyGainPct: 30, dailyLossPct: 5 }],
  ])('reads %s', (_case, stored, expected) => {
    expect(loadDailyPercents(memory(stored))).toEqual(expected);
  });

  it('writes both keys for each preset', () => {
    const storage = memory();
    for (const preset of PRESETS) {
      saveDailyPercents(storage, preset);
      expect([storage.map.get(GAIN_PCT_KEY), storage.map.get(LOSS_PCT_KEY)]).toEqual([String(preset.dailyGainPct), String(preset.dailyLossPct)]);
      expect(loadDailyPercents(storage)).toEqual({ dailyGainPct: preset.dailyGainPct, dailyLossPct: preset.dailyLossPct });
    }
    expect(PRESETS.map((p) => p.label)).toEqual(['Conservateur (5/10%)', 'Standard (8/15%)', 'Agressif (15/25%)']);
  });
});
