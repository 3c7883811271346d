// The statistics tab's data: the profit-entries listener, the one read of the game summaries and
// of the saved capital, the stored percentages and the daily limits. The component shows `state`
// through the rules of stats.ts and calls these operations.
import { get, writable } from 'svelte/store';
import { log } from '../log';
import type { CloudService, Unsubscribe } from '../cloud/service';
import { loadDailyPercents, saveDailyPercents, type DailyPercents } from './dailySettings';
import {
  EMPTY_SUMMARY,
  bestStreak,
  dailyCapital,
  dailyLimits,
  gameResults,
  resultsFromPnlEntries,
  shownResults,
  summarize,
  todayResult,
  type ChartRange,
  type DailyLimits,
  type GameResult,
  type ResultEntry,
  type Summary,
} from './stats';

/** Profit entries read by the listener, oldest first. */
export const PNL_ENTRIES_LIMIT = 500;

export interface StatsTabState extends DailyPercents {
  range: ChartRange;
  /** The saved game summaries, oldest first; null until they have been read. */
  games: GameResult[] | null;
  entries: ResultEntry[];
  summary: Summary;
  bestStreak: number;
  today: number;
  /** Known once the game summaries have been read; the limits stay at 0 until then. */
  capital: number | null;
  limits: DailyLimits;
  configOpen: boolean;
}

export interface StatsTabDeps {
  cloud: CloudService;
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  now: () => Date;
}

export function createStatsTab({ cloud, storage, now }: StatsTabDeps) {
  const state = writable<StatsTabState>({
    range: 'day',
    games: null,
    entries: [],
    summary: EMPTY_SUMMARY,
    bestStreak: 0,
    today: 0,
    capital: null,
    ...loadDailyPercents(storage),
    limits: { dailyObjective: 0, dailyStopLoss: 0 },
    configOpen: false,
  });

  /** The summary follows the shown list; an empty list leaves it as it was. */
  const withSummary = (s: StatsTabState): StatsTabState => ({
    ...s,
    summary: summarize(shownResults(s.games, s.entries)) ?? s.summary,
  });

  async function readGames(uid: string): Promise<void> {
    try {
      const games = gameResults((await cloud.getDocs(cloud.collection('users', uid, 'sessions'))).docs, now());
      const gameState = await cloud
        .getDoc(cloud.doc('users', uid, 'gameData', 'currentState'))
        .then((snapshot) => snapshot.data)
        .catch(() => null);
      const capital = dailyCapital(gameState, games[games.length - 1]);
      const today = todayResult(games, now());
      state.update((s) =>
        withSummary({
          ...s,
          games,
          bestStreak: bestStreak(games),
          today,
          capital,
          limits: dailyLimits(capital, s.dailyGainPct, s.dailyLossPct),
        }),
      );
      const { won, lost } = summarize(games) ?? EMPTY_SUMMARY;
      const { dailyObjective } = get(state).limits;
      log.info('[Settings] Stats loaded from sessions:', games.length, 'sessions, W/L:', `${won}/${lost}`, '| Daily:', today.toFixed(2), '/ obj:', dailyObjective);
    } catch (error) {
      log.error('[Settings] Stats load error:', error);
    }
  }

  function setPercents(percents: DailyPercents): void {
    saveDailyPercents(storage, percents);
    state.update((s) => ({
      ...s,
      ...percents,
      limits: s.capital === null ? s.limits : dailyLimits(s.capital, percents.dailyGainPct, percents.dailyLossPct),
    }));
  }

  return {
    state,

    /** Starts the listener and the read for this account; the returned function ends the listener. */
    start(uid: string): Unsubscribe {
      const entries = cloud.query(cloud.collection('users', uid, 'pnl_entries'), {
        orderBy: 'ts',
        direction: 'asc',
        limit: PNL_ENTRIES_LIMIT,
      });
      const stop = cloud.onQuery(
        entries,
        (snapshot) => state.update((s) => withSummary({ ...s, entries: resultsFromPnlEntries(snapshot.docs, now()) })),
        (error) => log.error('[Settings] Profit entries listener error:', error.code, error.message),
      );
      void readGames(uid);
      return stop;
    },

    setRange: (range: ChartRange) => state.update((s) => ({ ...s, range })),
    toggleConfig: () => state.update((s) => ({ ...s, configOpen: !s.configOpen })),
    setGainPct: (dailyGainPct: number) => setPercents({ dailyGainPct, dailyLossPct: get(state).dailyLossPct }),
    setLossPct: (dailyLossPct: number) => setPercents({ dailyGainPct: get(state).dailyGainPct, dailyLossPct }),
    applyPreset: (preset: DailyPercents) => setPercents({ dailyGainPct: preset.dailyGainPct, dailyLossPct: preset.dailyLossPct }),
  };
}

export type StatsTab = ReturnType<typeof createStatsTab>;
