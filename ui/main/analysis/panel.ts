// The analysis panel "Analyse": whether it is open, the backtester's settings, the running flags and the
// last answers of the native evaluations, the bias indicator and the live sections. Nothing here runs
// while the panel is closed: opening it starts listening to the game and the predictors, closing stops.
// Native calls are never awaited by anything else; a failure is a log line and a French message, and the
// section keeps its previous result.

import { writable } from 'svelte/store';
import { log } from '../../log';
import type {
  BacktestSummary,
  DistanceHeatmapData,
  FullBiasAnalysis,
  MonteCarloResult,
  MultiStrategySummary,
  NativeClient,
} from '../../native';
import type { NativeCache } from '../predictors/nativeCache';
import type { Session, SessionView } from '../game/session';
import type { ScreenState } from '../game/state';
import type { Trackers } from '../predictors/trackers';
import {
  type BacktesterSettings,
  DEFAULT_SETTINGS,
  MIN_BACKTEST_SPINS,
  MIN_WALK_FORWARD_SPINS,
  MONTE_CARLO_RUNS,
  type RunMark,
  backtestConfig,
  strategyName,
} from './backtest';
import { type PocketEvidence, pocketCounts, pocketEvidence } from '../game/pocketEvidence';
import { type BiasIndicator, chiSquarePValue, fromNativeBias, pValueWords, pageBiasTest, sectorVerdict, waitingIndicator } from './bias';
import { type EvidenceView, fromNativeEvidence, fromPocketEvidence } from './evidence';
import { type LiveSections, liveSections } from './sections';
import {
  type WalkForwardSummary,
  fromNativeWalkForward,
  pageWalkForward,
  reliabilityVerdict,
  walkForwardArgs,
} from './walkForward';

export interface BiasView {
  indicator: BiasIndicator;
  /** The chi-square's p-value in words, when the native test answered. */
  pValue: string | null;
  /** The sector test's verdict, when the native test answered with enough spins. */
  sector: string | null;
  /** Each number's corrected p over the spins tested, by number: what the numbers called hot are labelled with. */
  corrected: number[] | null;
  /** The "Évidence" list: the native evidence, or the page's own figures for the numbers without it. */
  evidence: EvidenceView | null;
}

/** What the analyses run on: the game's history, or the table's newest 1,000 / 10,000 numbers, or its whole log. */
export type AnalysisSpan = 'game' | 1000 | 10000 | 'all';

export interface AnalysisView {
  open: boolean;
  span: AnalysisSpan;
  /** Numbers in the chosen span of the table's log (null for the game's history, or while they are read). */
  spanCount: number | null;
  settings: BacktesterSettings;
  /** The backtest, the comparison and Monte Carlo share one flag; the walk-forward and the heatmap have theirs. */
  running: { backtest: boolean; walkForward: boolean; heatmap: boolean };
  backtest: { strategy: string; result: BacktestSummary } | null;
  comparison: MultiStrategySummary | null;
  monteCarlo: MonteCarloResult | null;
  /** When each kept result was computed, and the game now: a result does not follow the later spins. */
  ranAt: Partial<Record<'backtest' | 'comparison' | 'monteCarlo', RunMark>>;
  now: RunMark;
  walkForward: WalkForwardSummary | null;
  bias: BiasView;
  heatmap: DistanceHeatmapData | null;
  /** The native signature's numbers, also marked on the distance wheel. */
  signaturePredictions: number[];
  /** The last failure, for the player. */
  message: string | null;
  /** The live sections; null while the panel is closed. */
  live: LiveSections | null;
}

export interface Analysis {
  subscribe(subscriber: (view: AnalysisView) => void): () => void;
  open(): void;
  close(): void;
  setSettings(change: Partial<BacktesterSettings>): void;
  runBacktest(): Promise<void>;
  compareStrategies(): Promise<void>;
  /** Selects the comparison's best strategy and backtests it. */
  useBestStrategy(): Promise<void>;
  runMonteCarlo(): Promise<void>;
  runWalkForward(): Promise<void>;
  loadHeatmap(): Promise<void>;
  resetSignature(): void;
  /** The span the bias tests and the backtester run on. */
  setSpan(span: AnalysisSpan): Promise<void>;
}

export interface AnalysisDeps {
  native: NativeClient | null;
  session: Session;
  trackers: Trackers;
  cache: NativeCache;
  /** The numbers of a span of the table's log, newest first; without it only the game's history is analysed. */
  spanNumbers?: (span: Exclude<AnalysisSpan, 'game'>) => Promise<number[]>;
}

const markOf = (state: ScreenState): RunMark => ({ game: state.resetAt, tour: state.tour });
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const NO_NATIVE = 'calcul natif indisponible';
const EMPTY_BIAS: BiasView = { indicator: waitingIndicator(0), pValue: null, sector: null, corrected: null, evidence: null };
const correctedOf = (pockets: readonly PocketEvidence[]) => pockets.map((p) => p.holmPValue);

export function createAnalysis({ native, session, trackers, cache, spanNumbers }: AnalysisDeps): Analysis {
  let view: AnalysisView = {
    open: false,
    span: 'game',
    spanCount: null,
    settings: { ...DEFAULT_SETTINGS },
    running: { backtest: false, walkForward: false, heatmap: false },
    backtest: null,
    comparison: null,
    monteCarlo: null,
    ranAt: {},
    now: { game: null, tour: 0 },
    walkForward: null,
    bias: EMPTY_BIAS,
    heatmap: null,
    signaturePredictions: [],
    message: null,
    live: null,
  };
  const store = writable(view);
  let latest: SessionView | null = null;
  let seenHistory: readonly number[] | null = null;
  let stop: (() => void)[] = [];
  // The table log's numbers of the chosen span, read when it is chosen and when the panel opens.
  let spanHistory: number[] | null = null;

  function update(change: Partial<AnalysisView>): void {
    view = { ...view, ...change };
    store.set(view);
  }

  const running = (flag: keyof AnalysisView['running'], on: boolean) => update({ running: { ...view.running, [flag]: on } });

  /** The sections that follow the game, from the latest session view and the cache. */
  function redraw(): void {
    if (!view.open || !latest) return;
    update({
      now: markOf(latest.state),
      live: liveSections({ state: latest.state, covered: latest.coveredNumbers, trackers, cache }),
      heatmap: cache.results.heatmap,
      signaturePredictions: cache.results.signature?.predictions ?? [],
    });
  }

  /** A native call, rejected without a native side; a call that cannot even be sent rejects too. */
  async function call<T>(run: (native: NativeClient) => Promise<T>): Promise<T> {
    if (!native) throw NO_NATIVE;
    return run(native);
  }

  const showBias = (change: Partial<BiasView>) => update({ bias: { ...view.bias, ...change } });

  // The bias indicator and its evidence: asked again on each history change while open; answers shown in
  // arrival order. The corrected p of the numbers called hot are the page's own, over the same spins, so that
  // the labels never wait for the evidence.
  function showNativeBias(answer: FullBiasAnalysis, pockets: readonly PocketEvidence[]): void {
    const indicator = fromNativeBias(answer.chi_square);
    const tested = indicator.biasLevel !== 'INSUFFICIENT_DATA';
    showBias({
      indicator,
      pValue: tested ? pValueWords(chiSquarePValue(answer.chi_square.chi_square_value, answer.chi_square.degrees_of_freedom)) : null,
      sector: sectorVerdict(answer.ks_sector, answer.chi_square.total_spins),
      corrected: correctedOf(pockets),
    });
  }

  function askBias(history: readonly number[]): void {
    if (history.length === 0) {
      update({ bias: EMPTY_BIAS });
      return;
    }
    const spins = [...history];
    const pockets = pocketEvidence(pocketCounts(spins));
    call((n) => n.call('detect_bias_full', { spins })).then(
      (answer) => showNativeBias(answer, pockets),
      (error) => {
        log.warn('[BiasIndicator] Test natif indisponible, calcul côté page:', errorText(error));
        showBias({ indicator: pageBiasTest(spins), pValue: null, sector: null, corrected: correctedOf(pockets) });
      },
    );
    call((n) => n.call('get_bias_evidence', { history: spins })).then(
      (answer) => showBias({ evidence: fromNativeEvidence(answer) }),
      (error) => {
        log.warn('[BiasIndicator] Évidence native indisponible, calcul côté page:', errorText(error));
        showBias({ evidence: fromPocketEvidence(pockets) });
      },
    );
  }

  function onSession(next: SessionView): void {
    latest = next;
    if (view.span === 'game' && next.state.history !== seenHistory) {
      seenHistory = next.state.history;
      askBias(next.state.history);
    }
    redraw();
  }

  function open(): void {
    if (view.open) return;
    update({ open: true });
    seenHistory = null;
    stop = [session.subscribe(onSession), cache.onChange(redraw)];
    if (view.span !== 'game') void setSpan(view.span);
  }

  async function setSpan(span: AnalysisSpan): Promise<void> {
    if (span === 'game' || !spanNumbers) {
      spanHistory = null;
      update({ span: 'game', spanCount: null });
      seenHistory = session.state.history;
      askBias(session.state.history);
      return;
    }
    // The answers shown so far were for other numbers (another span, or the log before a switch of table).
    update({ span, spanCount: null, bias: EMPTY_BIAS });
    try {
      const numbers = await spanNumbers(span);
      if (view.span !== span) return;
      spanHistory = numbers;
      update({ spanCount: numbers.length });
      askBias(numbers);
    } catch (error) {
      log.error('[ANALYSE] Journal de la table illisible:', error);
      update({ message: `Le journal de la table n'a pas pu être lu : ${errorText(error)}` });
    }
  }

  function close(): void {
    for (const end of stop) end();
    stop = [];
    latest = null;
    update({ open: false, live: null });
  }

  const history = (): readonly number[] => (view.span === 'game' ? session.state.history : (spanHistory ?? []));

  /** Runs one of the backtester's commands under its shared flag; the answer is kept by `keep`, with the tour it was asked at. */
  async function evaluate<T>(
    label: string,
    errorLabel: string,
    failure: string,
    run: (native: NativeClient) => Promise<T>,
    keep: (result: T, ranAt: RunMark) => void,
  ) {
    if (history().length < MIN_BACKTEST_SPINS) {
      log.info("[BACKTESTER] Pas assez d'historique (min 50 spins)");
      return;
    }
    if (view.running.backtest) return;
    running('backtest', true);
    const ranAt = markOf(session.state);
    try {
      const result = await call(run);
      log.info(label, result);
      keep(result, ranAt);
      update({ message: null });
    } catch (error) {
      log.error(errorLabel, error);
      update({ message: `${failure} : ${errorText(error)}` });
    } finally {
      running('backtest', false);
    }
  }

  function runBacktest(): Promise<void> {
    const strategy = view.settings.selectedStrategy;
    const config = backtestConfig(view.settings, history());
    return evaluate(
      '[BACKTESTER] Résultat:',
      '[BACKTESTER] Erreur:',
      'Le backtest a échoué',
      (n) => n.call('run_backtest_summary', { config }),
      (result, ranAt) => update({ backtest: { strategy, result }, ranAt: { ...view.ranAt, backtest: ranAt } }),
    );
  }

  function compareStrategies(): Promise<void> {
    const config = backtestConfig(view.settings, history(), 'sniper');
    return evaluate(
      '[BACKTESTER] Comparaison:',
      '[BACKTESTER] Erreur comparaison:',
      'La comparaison a échoué',
      (n) => n.call('compare_strategies_summary', { config }),
      (comparison, ranAt) => update({ comparison, ranAt: { ...view.ranAt, comparison: ranAt } }),
    );
  }

  function useBestStrategy(): Promise<void> {
    const best = view.comparison?.best_strategy;
    if (!best) return Promise.resolve();
    update({ settings: { ...view.settings, selectedStrategy: best } });
    log.info(`[BACKTESTER] Stratégie sélectionnée: ${strategyName(best)}`);
    return runBacktest();
  }

  function runMonteCarlo(): Promise<void> {
    const config = backtestConfig(view.settings, history());
    return evaluate(
      '[BACKTESTER] Monte Carlo:',
      '[BACKTESTER] Erreur Monte Carlo:',
      'La simulation Monte Carlo a échoué',
      (n) => n.call('run_monte_carlo', { config, simulations: MONTE_CARLO_RUNS }),
      (monteCarlo, ranAt) => update({ monteCarlo, ranAt: { ...view.ranAt, monteCarlo: ranAt } }),
    );
  }

  async function runWalkForward(): Promise<void> {
    const spins = history();
    if (spins.length < MIN_WALK_FORWARD_SPINS) {
      log.info("[WALK-FORWARD] Pas assez d'historique (min 100 spins)");
      return;
    }
    if (view.running.walkForward) return;
    running('walkForward', true);
    const { selectedStrategy, initialCapital, chipValue } = view.settings;
    try {
      const answer = await call((n) => n.call('run_walk_forward', walkForwardArgs(spins, selectedStrategy, initialCapital, chipValue)));
      log.info('[WALK-FORWARD] Resultat:', answer);
      const summary = fromNativeWalkForward(answer);
      log.info(reliabilityVerdict(Math.round(summary.aggregate.reliability_score * 10) / 10));
      update({ walkForward: summary, message: null });
    } catch (error) {
      log.error('[WALK-FORWARD] Erreur:', error);
      update({ walkForward: pageWalkForward(spins), message: `Validation native indisponible (${errorText(error)}) : calcul local affiché` });
    } finally {
      running('walkForward', false);
    }
  }

  async function loadHeatmap(): Promise<void> {
    if (view.running.heatmap) return;
    running('heatmap', true);
    try {
      const heatmap = await call((n) => n.call('get_distance_heatmap', { history: [...history()] }));
      cache.setHeatmap(heatmap);
      update({ heatmap, message: null });
    } catch (error) {
      log.error('[NATIF HEATMAP] Error:', error);
      update({ message: `Le traqueur de distance a échoué : ${errorText(error)}` });
    } finally {
      running('heatmap', false);
    }
  }

  return {
    subscribe: store.subscribe,
    open,
    close,
    setSettings(change) {
      update({ settings: { ...view.settings, ...change } });
    },
    runBacktest,
    compareStrategies,
    useBestStrategy,
    runMonteCarlo,
    runWalkForward,
    loadHeatmap,
    setSpan,
    resetSignature() {
      trackers.signature.reset();
      redraw();
    },
  };
}
