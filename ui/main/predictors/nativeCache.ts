// The latest answers of the native predictors, kept so that SNIPER, the AI and the analysis panel read them
// without waiting. A refresh after each number asks for them all at once, at most once a second and never
// two at a time; the global statistics follow 100 ms after the history changed. Nothing here is awaited by
// the spin: answers arrive later, in any order, and only replace their own slot. A failed call is logged and
// leaves the previous answer in place.

import { log } from '../../log';
import type {
  AdvancedPredictionResult,
  AllStatsResult,
  DistanceHeatmapData,
  FullBiasAnalysis,
  KellyBetResult,
  MarkovPredictionResult,
  NativeClient,
  SectorStat,
  SignaturePredictionResult,
} from '../../native';
import type { SpinEngine } from '../game/engine';
import type { Clock } from '../game/platform';
import { chipValue } from '../game/state';

export const REFRESH_INTERVAL_MS = 1000;
export const STATS_DELAY_MS = 100;
/** Numbers the history must hold before each command is worth asking. */
export const MIN_HISTORY = { markov: 15, signature: 20, heatmap: 10, bias: 50, advanced: 15, stats: 5 } as const;
/** The combined predictions are asked for as many numbers as SNIPER can target, at a quarter Kelly. */
const ADVANCED_TARGETS = 12;
const ADVANCED_KELLY_SAFETY = 0.25;

export interface NativeResults {
  markov: MarkovPredictionResult | null;
  signature: SignaturePredictionResult | null;
  advanced: AdvancedPredictionResult | null;
  /** Filled only by the Kelly sizing. */
  kelly: KellyBetResult | null;
  heatmap: DistanceHeatmapData | null;
  bias: FullBiasAnalysis | null;
}

export type NumberGap = AllStatsResult['number_gaps'][number];

export interface GlobalStats {
  hotNumbers: number[];
  coldNumbers: number[];
  dormantNumbers: number[];
  /** 13 or more numbers are dormant. */
  manyDormant: boolean;
  sectorStats: AllStatsResult['sector_stats'];
  /** Entry n is the gap record of number n (empty before the first answer). */
  numberGaps: NumberGap[];
  maxGapAlerts: number[];
}

/** What a refresh sends: the history (newest first) and the game's money. */
export interface RefreshInput {
  history: readonly number[];
  capital: number;
  chipValue: number;
}

/** The read side, for the engines and panels that use the answers. */
export interface NativeCacheView {
  readonly results: Readonly<NativeResults>;
  readonly stats: Readonly<GlobalStats>;
  /** Clock time at which the last refresh completed (0 before any). */
  readonly lastRefresh: number;
  readonly refreshing: boolean;
  /** Called after every answer that replaced a slot; returns what ends the subscription. */
  onChange(listener: () => void): () => void;
}

export interface NativeCache extends NativeCacheView {
  /** Starts a refresh unless one runs or the last one completed less than a second ago. */
  refresh(input: RefreshInput): void;
  /** The history changed: the statistics are asked 100 ms later (a newer change restarts the wait). */
  historyChanged(history: readonly number[]): void;
  setKelly(result: KellyBetResult | null): void;
  /** A heatmap asked for outside the refresh (the analysis panel's button). */
  setHeatmap(result: DistanceHeatmapData): void;
  /** Back to empty slots; answers still on their way are dropped. */
  reset(): void;
}

const sector = (total: number, expected: number): SectorStat => ({ hits: 0, total, pct: 0, expected, deviation: 0 });

function initialStats(): GlobalStats {
  return {
    hotNumbers: [],
    coldNumbers: [],
    dormantNumbers: [],
    manyDormant: false,
    sectorStats: { voisins: sector(17, 45.9), tier: sector(12, 32.4), orphelins: sector(8, 21.6), zero: sector(7, 18.9) },
    numberGaps: [],
    maxGapAlerts: [],
  };
}

const emptyResults = (): NativeResults => ({ markov: null, signature: null, advanced: null, kelly: null, heatmap: null, bias: null });

export interface NativeCacheDeps {
  /** The native side; null outside the app, where nothing is asked. */
  native: NativeClient | null;
  clock: Clock;
}

export function createNativeCache({ native, clock }: NativeCacheDeps): NativeCache {
  let results = emptyResults();
  let stats = initialStats();
  let lastRefresh = 0;
  let refreshing = false;
  /** Bumped by a reset, so that answers asked before it are dropped. */
  let generation = 0;
  let statsTimer: unknown = null;
  let latestHistory: readonly number[] = [];
  /** Only the answer to the latest statistics request is kept. */
  let statsTicket = 0;
  const listeners = new Set<() => void>();

  function changed(): void {
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch (error) {
        log.error('[NATIF] Listener error:', error);
      }
    }
  }

  /** Stores an answer in its slot when it is still wanted, or logs its failure. */
  function settle<T>(call: Promise<T>, errorLabel: string, store: (result: T) => void, asked: number): Promise<void> {
    return call.then(
      (result) => {
        if (asked !== generation) return;
        store(result);
        changed();
      },
      (error) => log.error(errorLabel, error),
    );
  }

  function logSignature(result: SignaturePredictionResult): void {
    if (result.consistency < 30) return;
    const avg = result.avg_distance.toFixed(1);
    log.debug(() =>
      `[NATIF SIGNATURE] ${result.predictions.slice(0, 5).join(', ')} | Avg dist: ${result.avg_distance >= 0 ? '+' : ''}${avg} | Cons: ${Math.round(result.consistency)}%`,
    );
  }

  function refresh({ history, capital, chipValue }: RefreshInput): void {
    if (!native || refreshing || clock.now() - lastRefresh < REFRESH_INTERVAL_MS) return;
    const asked = generation;
    const length = history.length;
    const spins = [...history];
    try {
      const calls: Promise<void>[] = [];
      if (length >= MIN_HISTORY.markov) {
        calls.push(settle(native.call('get_markov_predictions', { history: spins, count: 10 }), '[NATIF MARKOV] Error:', (r) => (results.markov = r), asked));
      }
      if (length >= MIN_HISTORY.signature) {
        const store = (r: SignaturePredictionResult) => {
          results.signature = r;
          logSignature(r);
        };
        calls.push(settle(native.call('get_signature_predictions', { history: spins, count: 10 }), '[NATIF SIGNATURE] Error:', store, asked));
      }
      if (length >= MIN_HISTORY.heatmap) {
        calls.push(settle(native.call('get_distance_heatmap', { history: spins }), '[NATIF HEATMAP] Error:', (r) => (results.heatmap = r), asked));
      }
      if (length >= MIN_HISTORY.bias) {
        calls.push(settle(native.call('detect_bias_full', { spins }), '[NATIF] Bias detection error:', (r) => (results.bias = r), asked));
      }
      if (length >= MIN_HISTORY.advanced) {
        const args = { history: spins, capital, chipValue, kellySafety: ADVANCED_KELLY_SAFETY, targetCount: ADVANCED_TARGETS };
        calls.push(settle(native.call('get_advanced_predictions', args), '[NATIF ADVANCED] Error:', (r) => (results.advanced = r), asked));
      }
      if (calls.length === 0) return;
      refreshing = true;
      void Promise.all(calls).then(() => {
        if (asked !== generation) return;
        lastRefresh = clock.now();
        refreshing = false;
      });
    } catch (error) {
      // A call that could not even be sent (the bridge went away).
      log.error('[NATIF] Update error:', error);
      refreshing = false;
    }
  }

  function applyStats(result: AllStatsResult): void {
    stats = {
      hotNumbers: result.hot_numbers,
      coldNumbers: result.cold_numbers,
      dormantNumbers: result.dormant_numbers,
      manyDormant: result.dormant_numbers.length >= 13,
      sectorStats: result.sector_stats,
      numberGaps: result.number_gaps,
      maxGapAlerts: result.max_gap_alerts,
    };
  }

  function askStats(): void {
    statsTimer = null;
    if (!native || latestHistory.length < MIN_HISTORY.stats) return;
    const ticket = ++statsTicket;
    const asked = generation;
    try {
      void settle(native.call('calculate_all_stats', { history: [...latestHistory] }), '[NATIF STATS] Error:', (r) => {
        if (ticket === statsTicket) applyStats(r);
      }, asked);
    } catch (error) {
      log.error('[NATIF STATS] Error:', error);
    }
  }

  function cancelStats(): void {
    if (statsTimer !== null) clock.clearTimeout(statsTimer);
    statsTimer = null;
  }

  function historyChanged(history: readonly number[]): void {
    latestHistory = history;
    cancelStats();
    if (native && history.length > 0) statsTimer = clock.setTimeout(askStats, STATS_DELAY_MS);
  }

  function reset(): void {
    generation += 1;
    statsTicket += 1;
    cancelStats();
    results = emptyResults();
    stats = initialStats();
    lastRefresh = 0;
    refreshing = false;
    latestHistory = [];
    changed();
  }

  return {
    get results() {
      return results;
    },
    get stats() {
      return stats;
    },
    get lastRefresh() {
      return lastRefresh;
    },
    get refreshing() {
      return refreshing;
    },
    onChange(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    refresh,
    historyChanged,
    setKelly(result) {
      results.kelly = result;
      changed();
    },
    setHeatmap(result) {
      results.heatmap = result;
      changed();
    },
    reset,
  };
}

/**
 * Step 5 of the spin, after the trackers: the native answers are asked again for the new history (not
 * awaited). Another player's screen starts with an empty cache.
 */
export function nativeCacheEngine(cache: NativeCache): SpinEngine {
  return {
    name: 'native-cache',
    afterHistory({ state }) {
      cache.refresh({ history: state.history, capital: state.capitalCurrent, chipValue: chipValue(state) });
    },
    historyChanged(state) {
      cache.historyChanged(state.history);
    },
    reset(reason) {
      if (reason === 'account') cache.reset();
    },
  };
}
