// The main screen's wiring root: the page's one session with its storage, clock, cloud and engines, and
// the actions the screen's buttons call. A feature registers its engine and its actions here, nowhere else.
// One session lives as long as the page, so leaving the screen and coming back keeps the game in view.

import { get } from 'svelte/store';
import { STORAGE_KEY as CALIBRATION_KEY, readRecord } from '../calibrationRecord';
import { getCloud } from '../cloud';
import { getCloudSync } from '../cloud/pageSync';
import { waitForAuth } from '../cloud/service';
import { log } from '../log';
import { type NativeClient, nativeClient } from '../native';
import { calibration } from '../stores';
import { type Models, adaptiveEngine, createModels } from './sniper/models/models';
import type { RandomSource } from './game/platform';
import { type AiActions, type AiView, createAi } from './ai/engine';
import { type Analysis, createAnalysis } from './analysis/panel';
import { SNIPER_NAME } from './game/builtin';
import { type NativeCache, createNativeCache, nativeCacheEngine } from './predictors/nativeCache';
import { heldByLimit } from './game/observation';
import { PAUSED_TEXT } from './game/stake';
import { type BetPlacement, createBetPlacement } from './betting/betPlacement';
import { cloudCopies } from './game/record';
import { type LimitsView, moneyLimitsEngine } from './limits/limits';
import type { EdgeLevel } from './game/lossLimits';
import { exportCsv, saveExport } from './components/panels';
import { coreEngines } from './game/coreEngines';
import { type SpinEngine, type SpinSteps, enginesOf } from './game/engine';
import { type SessionDeps, createSession } from './session/session';
import type { Session } from './game/session';
import { type Simulation, createSimulation } from './simulation/simulation';
import { type Sniper, type SniperActions, type SniperView, createSniper } from './sniper/engine';
import { type SuiveuseActions, type SuiveuseView, createSuiveuse } from './suiveuse/engine';
import { type Trackers, createTrackers, importHistory, sessionLearningEngine, trackersEngine } from './predictors/trackers';
import { type UndoView, spinUndoEngine } from './game/undo';
import { type SpinLog, createSpinLog } from './spinlog/spinLog';
import { DEFAULT_TABLE_ID } from './spinlog/store';
import type { CloudService } from '../cloud/service';
import { type CourseView, courseEngine } from './course/course';
import { gameReport } from './course/report';
import { signedOutReport } from '../gameReport';
import { type Favorites, createFavorites } from './components/favorites';

/** What the screen's buttons do beyond the session's own operations; a missing action shows its button disabled. */
export interface ScreenActions {
  /** "Miser" and its status: the chips placed by clicks at the calibrated positions. */
  betting?: BetPlacement;
  /** The "Mode Simulation" panel. */
  simulation?: Simulation;
  openAnalysis?: () => void;
  /** The "Analyse" panel that `openAnalysis` opens. */
  analysis?: Analysis;
  importSpins?: () => void;
  /** The SNIPER card's buttons. */
  sniper?: SniperActions;
  /** The pin button: keeps the window above the casino's. */
  setAlwaysOnTop?: (value: boolean) => Promise<void>;
  /** The IA tab. */
  ai?: AiActions;
  /** The Suiveuse tab. */
  suiveuse?: SuiveuseActions;
  /** Takes the last spin back whole (capital, profit, progression, counters). */
  undoSpin?: () => void;
  /** The loss banner's close button. */
  dismissLossBanner?: () => void;
  /** "Miser seulement sur un avantage probable" in the loss-management panel: its level, or null to switch it off. */
  setEdgeLevel?: (level: EdgeLevel | null) => void;
  /** "Export CSV" through the save dialog; answers what the screen says of it (null after a cancel). */
  exportCsv?: () => Promise<string | null>;
  /** The player's spin log: tables, import, export. */
  spinLog?: SpinLog;
  /** The ended game's summary was closed. */
  dismissSummary?: () => void;
  /** The methods the player pinned in the method pages. */
  favorites?: Favorites;
}

/** What the screen shows of the engines, under the names it reads them by. */
export interface ScreenViews {
  undo: UndoView;
  limits: LimitsView;
  sniper: SniperView;
  ai: AiView;
  suiveuse: SuiveuseView;
  course: CourseView;
}

export type ScreenSession = Session<ScreenViews>;

export interface MainScreen {
  session: ScreenSession;
  actions: ScreenActions;
}

/** What the engines of targeting, the AI and the analysis read: trackers, native answers and models. */
export interface Predictors {
  trackers: Trackers;
  cache: NativeCache;
  models: Models;
}

export interface MainScreenDeps extends Omit<SessionDeps, 'steps' | 'alongside' | 'views'> {
  /** The native side, or null outside the app (its commands are then skipped). */
  native: NativeClient | null;
  /** Uniform draws in [0, 1): the models' sampling, the simulated spins, the jitter between clicks, the "+💤" draw. */
  random?: RandomSource;
  /** The cloud the spin log is mirrored to; without one the log stays on this machine. */
  logCloud?: CloudService | null;
}

/** The session with every engine of the spin, and the actions over it. */
export function buildMainScreen(deps: MainScreenDeps): MainScreen & { predictors: Predictors; sniper: Sniper } {
  const { native, clock, random = Math.random, storage } = deps;
  const predictors: Predictors = {
    trackers: createTrackers(),
    cache: createNativeCache({ native, clock }),
    models: createModels(random),
  };
  const { trackers, cache, models } = predictors;
  const sniper = createSniper({
    sources: predictors,
    storage,
    clock,
    state: () => session.state,
    changed: () => session.changed(),
  });
  const ai = createAi({ trackers, cache, session: () => session });
  const suiveuse = createSuiveuse({ trackers, cache, clock, random, session: () => session });
  // The undo takes back the engines' own game too (their undoPoint).
  const undo = spinUndoEngine(() => engines);
  const limits = moneyLimitsEngine(() => session.state);
  const course = courseEngine();
  let simulating = false;
  const spinLog = createSpinLog({
    native,
    cloud: deps.logCloud ?? null,
    auth: deps.auth,
    storage,
    clock,
    random,
    state: () => session.state,
    changed: () => session.changed(),
    refeed: (history) => {
      // Another table: its dealer and its wheel, counted from its own numbers.
      trackers.signature.reset();
      for (let i = history.length - 1; i >= 1; i--) trackers.signature.add(history[i], history[i - 1]);
      trackers.markov.clear();
      trackers.sequences.clear();
      importHistory(trackers, history);
    },
    useTable: (table) => sniper.useTable(table === DEFAULT_TABLE_ID ? null : table),
    simulating: () => simulating,
  });
  const counts = trackersEngine(trackers);
  const nativeRefresh = nativeCacheEngine(cache);
  const sessionLearning = sessionLearningEngine(trackers);
  const modelsOutcome = adaptiveEngine(models);
  const { accounting, outcomeRuns, observation } = coreEngines();
  const steps: SpinSteps = {
    // The undo's snapshot is taken before any engine touches the spin.
    beforeSpin: [undo, limits, ai.engine],
    // The counts come before the session learning, which reads them.
    afterHistory: [undo, counts, nativeRefresh, sessionLearning, sniper.engine, course],
    targets: [sniper.engine],
    whilePaused: [observation, accounting, limits],
    // The money limits read the accounting's result.
    account: [accounting, limits],
    // The models learn the outcome before the runs count it; the limits read the runs; the course sees every stop.
    afterOutcome: [modelsOutcome, outcomeRuns, limits, course, ai.engine, suiveuse.engine],
    // The AI's regeneration comes before SNIPER's manual run; the log takes the number once the spin is done.
    afterSpin: [ai.engine, sniper.engine, spinLog.engine],
  };
  const engines: readonly SpinEngine[] = enginesOf(steps);
  const session: ScreenSession = createSession<ScreenViews>({
    ...deps,
    steps,
    views: { undo, limits, sniper: sniper.engine, ai: ai.engine, suiveuse: suiveuse.engine, course },
  });
  const wait = (ms: number) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms));
  const simulation = createSimulation({
    isPaused: () => heldByLimit(session.state),
    notStaking: () => {
      const state = session.state;
      if (state.paused) return limits.view().notice ?? (state.observation.on ? 'Mode observation' : PAUSED_TEXT);
      return get(session).stake.held?.text ?? null;
    },
    onNumber: async (n) => {
      simulating = true;
      try {
        await session.onNumber(n);
      } finally {
        simulating = false;
      }
    },
    playSniper: () => {
      session.playOnly(SNIPER_NAME);
      sniper.actions.setAutomatic(true);
    },
    clock,
    random,
  });
  const analysis = createAnalysis({ native, session, trackers, cache, spanNumbers: spinLog.spanNumbers });
  const actions: ScreenActions = {
    ai: ai.actions,
    analysis,
    openAnalysis: analysis.open,
    suiveuse: suiveuse.actions,
    importSpins: () => {
      importHistory(trackers, session.state.history);
    },
    simulation,
    sniper: sniper.actions,
    undoSpin: () => {
      if (!undo.undo(session.state)) return;
      session.changed();
      void spinLog.undoLast();
    },
    spinLog,
    dismissLossBanner: () => {
      limits.dismissBanner();
      session.changed();
    },
    setEdgeLevel: (level) => {
      limits.setEdgeLevel(level);
      session.changed();
    },
    favorites: createFavorites(storage),
    dismissSummary: () => {
      course.dismiss();
      session.changed();
    },
    ...(native && {
      betting: createBetPlacement({
        state: session.state,
        click: (position) => native.call('click_at_position', position),
        calibration: { get: () => get(calibration), reload: () => loadCalibration(storage) },
        wait,
        random,
        clock,
        plan: () => get(session).stake,
      }),
      setAlwaysOnTop: async (value: boolean) => {
        await native.call('set_always_on_top', { value });
      },
      exportCsv: () =>
        saveExport(exportCsv(session.state, deps.clock.now()), ({ name, content }) =>
          native.call('save_text_file', { suggestedName: name, content }),
        ),
    }),
  };
  // Signing out ends the player's time at the table: the summary of the game goes to the frame, which shows it over
  // the screen that follows (the game itself stays, should the same account sign in again).
  let signedIn = false;
  deps.auth.onAuthChange((user) => {
    const summary = signedIn && !user ? course.end('sign-out') : null;
    if (summary) signedOutReport.set({ ...gameReport(summary), exportCsv: actions.exportCsv });
    signedIn = user !== null;
  });
  return { session, actions, predictors, sniper };
}

/**
 * Test view of the predictors, reachable as `window.__ravolinePredictors` only while a WebDriver session
 * drives the page: the end-to-end tests read the cached native answers and the Markov counts through it.
 */
export interface PredictorsHook {
  snapshot(): {
    results: NativeCache['results'];
    stats: NativeCache['stats'];
    lastRefresh: number;
    refreshing: boolean;
    markovTransitions: number;
    sequenceEntries: number;
  };
}

declare global {
  interface Window {
    __ravolinePredictors?: PredictorsHook;
  }
}

function hookFor({ trackers, cache }: Predictors): PredictorsHook {
  return {
    snapshot: () =>
      structuredClone({
        results: cache.results,
        stats: cache.stats,
        lastRefresh: cache.lastRefresh,
        refreshing: cache.refreshing,
        markovTransitions: trackers.markov.totalTransitions,
        sequenceEntries: trackers.sequences.entries,
      }),
  };
}

let shared: MainScreen | null = null;

/** The page's own main screen: window storage and timers, the cloud sync, the sign-in, the bridge. */
export function mainScreen(): MainScreen {
  if (!shared) {
    const cloud = getCloud();
    const built = buildMainScreen({
      storage: window.localStorage,
      clock: {
        now: () => Date.now(),
        setTimeout: (callback, ms) => window.setTimeout(callback, ms),
        clearTimeout: (handle) => window.clearTimeout(handle as number),
      },
      cloud: getCloudSync(cloudCopies),
      auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
      native: nativeClient(),
      logCloud: cloud,
      random: Math.random,
      // One write of the local copy per frame, however many changes a spin makes.
      deferLocalWrite: (write) => window.setTimeout(write, 16),
    });
    if (navigator.webdriver) window.__ravolinePredictors = hookFor(built.predictors);
    shared = built;
  }
  return shared;
}

/**
 * Puts the calibrated positions kept in page storage into the shared store: when the screen starts and
 * when a bet placement finds the store without chips. The calibration screen sets the store itself on every save.
 */
export function loadCalibration(storage: Pick<Storage, 'getItem'> = window.localStorage): void {
  const text = storage.getItem(CALIBRATION_KEY);
  if (text === null) return;
  calibration.set(readRecord(text));
  log.info('[Ravoline] Calibration chargée');
}
