// The main screen's session: its state, the spin handler and every operation the components call, the
// local and cloud saves and the reconciliation with the cloud copy. Storage, clock, cloud and sign-in are
// handed in, so a whole game runs in a test without a browser.

import { log } from '../log';
import { type DefensiveTest, type SpinSnapshot, accountSpin } from './accounting';
import {
  type CloudMethodDoc,
  type Method,
  countPausedSpin,
  coveredNumbers,
  findMethodIndex,
  mergeCloudMethods,
  methodBaseNumbers,
  methodNumbers,
  restoreMethods,
  toggleMethod as applyToggle,
} from './methods';
import { addMoney } from './money';
import { observe } from './observation';
import {
  DEFAULT_CAPITAL,
  type LossLimits,
  type MartingaleType,
  type ScreenState,
  enabledMethodNames,
  gameStateRecord,
  historyLimit,
  initialState,
  savedHistoryLimit,
  totalStakeSpent,
} from './state';

export const STATE_KEY = 'quintar_state';
export const SESSIONS_KEY = 'quintar_sessions';
export const RESET_TIME_KEY = 'quintar_last_reset_time';

const CLOUD_SAVE_DELAY_MS = 3000;
const RESET_PROTECTION_MS = 30000;
const MAX_SESSIONS = 20;

export interface PageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface Clock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface SignedInUser {
  uid: string;
  email?: string | null;
}

export interface SessionAuth {
  onAuthChange(callback: (user: SignedInUser | null) => void): () => void;
  waitForAuth(): Promise<SignedInUser | null>;
}

/** The cloud operations the session uses. */
export interface SessionCloud {
  saveGameState(uid: string, state: Record<string, unknown>): Promise<unknown>;
  loadGameState(uid: string): Promise<Record<string, unknown> | null>;
  subscribeToGameState(uid: string, onState: (state: Record<string, unknown> | null) => void): () => void;
  /** Each entry is a document's id (as `id`) and its fields. */
  subscribeToMethods(onList: (methods: Record<string, unknown>[]) => void): () => void;
  saveSessionToHistory(uid: string, summary: SessionSummary): Promise<unknown>;
  resetSessionAndStats(uid: string): Promise<unknown>;
  queuePNLEntry(uid: string, value: number): void;
  queueMethodUpdate(uid: string, methods: Method[], spin: number, stats: Record<string, number>): void;
  queueSpinRecord(record: { spinNumber: number; active: boolean }): void;
  flushNow(uid: string): Promise<unknown>;
  loadPendingPnl(): unknown[];
}

/** Targets of the automatic SNIPER run for the next spin, or a virtual (not staked) set. */
export interface AutoTargeting {
  targets: number[];
  virtualNumbers?: number[];
}

/**
 * Steps of the spin handler and of the resets that belong to the predictors, SNIPER, the adaptive models
 * and the AI. Each one defaults to doing nothing.
 */
export interface SpinSeams {
  /** AI signal-weight learning with the number that fell. */
  learnAiSignals(n: number): void;
  /** Page-side trackers, and a refresh of the native predictions that is not awaited. */
  feedTrackers(n: number, history: number[]): void;
  /** Session learning with the number and the numbers that were in play. */
  learnSession(n: number, played: Set<number>): void;
  /** Automatic SNIPER targeting (history of 3 or more); may enable the SNIPER method. */
  autoTarget(state: ScreenState): AutoTargeting | null;
  /** A fixed set or the AI was switched on: SNIPER's automatic mode goes off. */
  sniperAutoOff(): void;
  /** Defensive test of the classic progression: a reason to go back to x1, or null. */
  defensiveTest: DefensiveTest;
  /** Outcome update of the adaptive models. */
  updateOutcome(hit: boolean): void;
  /** Suiveuse Pro after its accounting: track the number and raise the chips. */
  trackSuiveusePro(n: number, won: boolean): void;
  /** Regeneration of the AI numbers every 10 spins when "IA Auto" is on. */
  regenerateAi(): void | Promise<void>;
  /** SNIPER dealer-change handling and its manual-mode regeneration. */
  afterSniper(n: number): void | Promise<void>;
  /** Drawdown guard after a restored capital. */
  restoredCapital(capital: number): void;
  /** Resets of SNIPER, the learning, the AI weights, the trackers and the adaptive models at a new game. */
  resetForNewGame(capitalOrigin: number): void;
  /** Resets of the session learning and the heat lock when the history is cleared. */
  resetForClear(): void;
}

const noSeams: SpinSeams = {
  learnAiSignals() {},
  feedTrackers() {},
  learnSession() {},
  autoTarget: () => null,
  sniperAutoOff() {},
  defensiveTest: () => null,
  updateOutcome() {},
  trackSuiveusePro() {},
  regenerateAi() {},
  afterSniper() {},
  restoredCapital() {},
  resetForNewGame() {},
  resetForClear() {},
};

export interface SessionDeps {
  storage: PageStorage;
  clock: Clock;
  cloud: SessionCloud;
  auth: SessionAuth;
  seams?: Partial<SpinSeams>;
}

export type SessionSummary = {
  totalPlayed: number;
  spins: number;
  totalWins: number;
  wins: number;
  profit: number;
  pnl: number;
  capitalStart: number;
  capitalEnd: number;
  duration: number;
  stopGain: number;
  stopLoss: number;
  martingaleType: string;
  reason: SummaryReason;
  methodsUsed: string[];
};

export type SummaryReason = 'app-close' | 'stop-gain' | 'stop-loss' | 'new-game';

export interface SessionEntry {
  id: number;
  date: string;
  spins: number;
  profit: number;
  capitalStart: number;
  capitalEnd: number;
  methods: string[];
  history: number[];
}

export interface NewGameOptions {
  capital: number;
  stopGain: number;
  stopLoss: number;
  chipIndex: number;
  keepHistory: boolean;
  playZero?: boolean;
  playRepetition?: boolean;
  martingaleType?: MartingaleType;
  limitHistory?: boolean;
  maxHistorySize?: number;
}

type StateRecord = Record<string, unknown>;

const isPocket = (n: unknown): n is number => Number.isInteger(n) && (n as number) >= 0 && (n as number) <= 36;
const numberOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
const booleanOr = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
const pockets = (value: unknown) => (Array.isArray(value) ? value.filter(isPocket) : []);

/** Millisecond time of a record's reset stamp (ISO text, milliseconds or a stored time); 0 when absent. */
function resetTimeOf(record: StateRecord): number {
  const stamp = record.resetAt as unknown;
  if (typeof stamp === 'string') return Date.parse(stamp) || 0;
  if (typeof stamp === 'number') return stamp;
  if (stamp && typeof (stamp as { toDate?: unknown }).toDate === 'function') {
    return (stamp as { toDate(): Date }).toDate().getTime();
  }
  return 0;
}

/** What the cloud writes when the history is cleared: no game state at all. */
function isClearedMarker(record: StateRecord): boolean {
  return record.cleared === true && record.history === undefined && record.capitalCurrent === undefined;
}

/** What the screen shows: a copy of the state taken at each change, so every change is a new value. */
export interface SessionView {
  state: ScreenState;
  user: SignedInUser | null;
  sessions: readonly SessionEntry[];
  coveredNumbers: Set<number>;
}

export interface Session {
  readonly state: ScreenState;
  readonly user: SignedInUser | null;
  readonly sessions: readonly SessionEntry[];
  /** The stored state was restored, or it is known there is none: saving is on. */
  readonly restored: boolean;
  /** Store contract: the subscriber gets a view now and after every change. */
  subscribe(subscriber: (view: SessionView) => void): () => void;
  onNumber(n: number): Promise<void>;
  undoLastSpin(): void;
  clearHistory(): Promise<void>;
  startNewGame(options: NewGameOptions): Promise<void>;
  persistState(): void;
  applyState(record: Record<string, unknown>): void;
  loadLocalState(): boolean;
  loadCloudState(uid: string): Promise<boolean>;
  recordSessionSummary(reason: SummaryReason): void;
  onRemoteState(record: Record<string, unknown> | null): void;
  onCloudMethods(docs: Record<string, unknown>[]): void;
  toggleMethod(index: number): void;
  toggleMethodOf(method: Method): void;
  togglePause(): void;
  resetLevel(): void;
  cycleHistoryLimit(): void;
  removeHistoryLimit(sizeBefore: number): void;
  setRouletteType(key: string): void;
  setBonusMultiplier(value: number): void;
  setStartDialogOpen(open: boolean): void;
  setLimit(key: keyof LossLimits, value: number): void;
  resetRuns(): void;
  enterObservation(): void;
  leaveObservation(): void;
  saveLocalSession(): void;
  closePage(): void;
  attach(): () => void;
}

export function createSession(deps: SessionDeps): Session {
  const { storage, clock, cloud, auth } = deps;
  const seams: SpinSeams = { ...noSeams, ...deps.seams };
  const state: ScreenState = initialState();

  let user: SignedInUser | null = null;
  /** Saving starts once the stored state was restored, or once it is known that there is none. */
  let restored = false;
  let restoring = false;
  let summarySent = false;
  let sessionStart = clock.now();
  let lastResetTime = Number(storage.getItem(RESET_TIME_KEY)) || 0;
  let resetProtection: unknown = null;
  let cloudSaveTimer: unknown = null;
  let sessions: SessionEntry[] = readSessions();
  const subscribers = new Set<(view: SessionView) => void>();

  if (lastResetTime > 0) log.info('[Ravoline] Loaded lastResetTime from localStorage:', new Date(lastResetTime).toISOString());

  function readSessions(): SessionEntry[] {
    try {
      const list = JSON.parse(storage.getItem(SESSIONS_KEY) ?? '[]');
      return Array.isArray(list) ? list.slice(0, MAX_SESSIONS) : [];
    } catch (error) {
      log.warn('[SESSION] Sessions illisibles:', error);
      return [];
    }
  }

  function view(): SessionView {
    return {
      state: {
        ...state,
        methods: state.methods.map((m) => ({ ...m })),
        trackedNumbers: state.trackedNumbers.map((t) => ({ ...t })),
        limits: { ...state.limits },
        observation: { ...state.observation },
      },
      user,
      sessions,
      coveredNumbers: coveredNumbers(state.methods, state),
    };
  }

  function notify(): void {
    if (subscribers.size === 0) return;
    const current = view();
    for (const subscriber of [...subscribers]) subscriber(current);
  }

  /** Something the player sees or keeps changed: redraw and save. */
  function bump(): void {
    state.refreshCounter += 1;
    persistState();
    notify();
  }

  /** Runs after the spin handler has returned; a failure there is logged and forgotten. */
  function later(label: string, task: () => void): void {
    clock.setTimeout(() => {
      try {
        task();
      } catch (error) {
        log.error(label, error);
      }
    }, 0);
  }

  function persistState(): void {
    if (!restored) return;
    try {
      storage.setItem(STATE_KEY, JSON.stringify(gameStateRecord(state)));
    } catch (error) {
      log.error('Error saving to localStorage:', error);
    }
    if (!user) return;
    if (cloudSaveTimer !== null) clock.clearTimeout(cloudSaveTimer);
    cloudSaveTimer = clock.setTimeout(saveToCloud, CLOUD_SAVE_DELAY_MS);
  }

  function saveToCloud(): void {
    cloudSaveTimer = null;
    if (!user) return;
    cloud.saveGameState(user.uid, gameStateRecord(state)).catch((error) => log.error('Error saving to Firestore:', error));
  }

  /** A cloud save still waiting for its delay is made at once (the screen or the page is going away). */
  function saveToCloudNow(): void {
    if (cloudSaveTimer === null) return;
    clock.clearTimeout(cloudSaveTimer);
    saveToCloud();
  }

  function applyState(record: StateRecord): void {
    state.history = pockets(record.history);
    state.tour = numberOr(record.tour, 0);
    state.totalReturn = numberOr(record.totalReturn, 0);
    if (record.paused === true) state.paused = true;
    state.lastSpun = isPocket(record.lastSpun) ? record.lastSpun : null;
    if (!state.startDialogOpen) {
      state.capitalOrigin = numberOr(record.capitalOrigin, DEFAULT_CAPITAL);
      state.stopGain = numberOr(record.stopGain, 10);
      state.stopLoss = numberOr(record.stopLoss, -100);
      state.chipIndex = numberOr(record.chipIndex, 0);
    }
    state.capitalCurrent = numberOr(record.capitalCurrent, DEFAULT_CAPITAL);
    state.capitalMax = numberOr(record.capitalMax, DEFAULT_CAPITAL);
    state.capitalMin = numberOr(record.capitalMin, DEFAULT_CAPITAL);
    state.martingaleLevel = numberOr(record.martingaleLevel, 1);
    state.rouletteType = typeof record.rouletteType === 'string' ? record.rouletteType : 'classic';
    seams.restoredCapital(state.capitalCurrent);

    const savedProfit = numberOr(record.currentSessionProfit, 0);
    if (savedProfit === 0 && state.currentSessionProfit !== 0) {
      log.info(`[applyState] 🛡️ Préservation sessionProfit local: ${state.currentSessionProfit}€ (Firebase: 0€)`);
    } else {
      state.currentSessionProfit = savedProfit;
    }
    state.lastCapital = numberOr(record.lastCapital, state.capitalCurrent);
    state.lastReturn = numberOr(record.lastReturn, 0);
    state.lastBet = numberOr(record.lastBet, 0);

    state.trackedNumbers = (Array.isArray(record.trackedNumbers) ? record.trackedNumbers : [])
      .filter((t): t is StateRecord => typeof t === 'object' && t !== null && isPocket(Number((t as StateRecord).n)))
      .map((t) => ({ n: Number(t.n), chips: Number(t.chips ?? 1) || 1, tour: Number(t.tour ?? 0) || 0 }));
    state.suiveuseTours = numberOr(record.suiveuseTours, 5);
    state.suiveuseMaxChips = numberOr(record.suiveuseMaxChips, 10);
    state.suiveuseKeepWinners = booleanOr(record.suiveuseKeepWinners, false);
    state.playZero = booleanOr(record.playZero, true);
    state.playRepetition = booleanOr(record.playRepetition, true);
    state.limitHistory = booleanOr(record.limitHistory, true);
    state.maxHistorySize = numberOr(record.maxHistorySize, 50);
    state.martingaleType = record.martingaleType === 'aggressive' ? 'aggressive' : 'classic';
    state.resetAt = typeof record.resetAt === 'string' ? record.resetAt : state.resetAt;
    state.methods = restoreMethods(record.methods);

    restored = true;
    bump();
  }

  function loadLocalState(): boolean {
    try {
      const text = storage.getItem(STATE_KEY);
      if (text === null) return false;
      applyState(JSON.parse(text));
      return true;
    } catch (error) {
      log.error('Error loading from localStorage:', error);
      return false;
    }
  }

  /**
   * The cloud copy is written 3 s after the local one: spins entered just before the page closed exist only
   * in the local copy. It is the later one when it is of the same game and counts more spins.
   */
  function localIsLater(cloudRecord: StateRecord): boolean {
    let local: StateRecord;
    try {
      local = JSON.parse(storage.getItem(STATE_KEY) ?? 'null');
    } catch {
      return false;
    }
    if (!local || typeof local !== 'object') return false;
    const sameGame = (local.resetAt ?? null) === (cloudRecord.resetAt ?? null);
    return sameGame && numberOr(local.tour, 0) > numberOr(cloudRecord.tour, 0);
  }

  async function loadCloudState(uid: string): Promise<boolean> {
    let record: StateRecord | null;
    try {
      record = await cloud.loadGameState(uid);
    } catch (error) {
      log.error('Error loading from Firestore:', error);
      return false;
    }
    if (!record || isClearedMarker(record)) return false;
    if (localIsLater(record)) {
      log.info('[Ravoline] Copie locale plus récente que la copie cloud: reprise locale');
      return false;
    }
    if (lastResetTime > 0 && pockets(record.history).length > 0 && resetTimeOf(record) < lastResetTime) {
      // Saved before the last reset on this machine: keep the settings, not the old session.
      const capital = state.capitalCurrent > 0 ? state.capitalCurrent : state.capitalOrigin;
      record = {
        ...record,
        history: [],
        tour: 0,
        lastSpun: null,
        totalReturn: 0,
        currentSessionProfit: 0,
        lastReturn: 0,
        lastBet: 0,
        capitalOrigin: capital,
        capitalCurrent: capital,
        capitalMax: capital,
        capitalMin: capital,
        lastCapital: capital,
      };
    }
    applyState(record);
    return true;
  }

  /** A change of the cloud copy made elsewhere (another window or machine). */
  function onRemoteState(record: StateRecord | null): void {
    if (!record) return;
    const history = pockets(record.history);
    if (history.length === 0) return;
    if (lastResetTime > 0 && record.resetAt != null && resetTimeOf(record) < lastResetTime) {
      log.info('[Ravoline] Ignoring remote state: older than local reset');
      return;
    }
    if (resetProtection !== null && state.history.length === 0) return;
    const newSpin = state.history.length === 0 || history[0] !== state.history[0];
    if (!newSpin && history.length <= state.history.length) return;
    const capitalBefore = state.capitalCurrent;
    applyState(record);
    if (newSpin) state.lastCapital = capitalBefore;
    notify();
  }

  function onCloudMethods(docs: Record<string, unknown>[]): void {
    const withIds = docs.filter((d): d is CloudMethodDoc => typeof d.id === 'string');
    const merged = mergeCloudMethods(state.methods, withIds);
    if (!merged) return;
    state.methods = merged;
    bump();
  }

  function recordSessionSummary(reason: SummaryReason): void {
    if (summarySent || state.tour < 1 || !user) return;
    summarySent = true;
    const wins = state.methods.reduce((sum, m) => sum + m.hits, 0);
    const summary: SessionSummary = {
      totalPlayed: state.tour,
      spins: state.tour,
      totalWins: wins,
      wins,
      profit: state.currentSessionProfit,
      pnl: state.currentSessionProfit,
      capitalStart: Number(state.capitalOrigin),
      capitalEnd: state.capitalCurrent,
      duration: Math.floor((clock.now() - sessionStart) / 1000),
      stopGain: state.stopGain,
      stopLoss: state.stopLoss,
      martingaleType: state.martingaleType,
      reason,
      methodsUsed: enabledMethodNames(state).slice(0, 10),
    };
    cloud.saveSessionToHistory(user.uid, summary).catch((error) => log.error('[SESSION] Erreur sauvegarde session:', error));
    log.info(`[SESSION] ✅ Session sauvegardée (${reason}): ${state.tour} spins, profit: ${state.currentSessionProfit}€`);
  }

  /** Wins and losses in a row, counted when a method other than Suiveuse Pro was in play. */
  function countOutcomeRun(hit: boolean): void {
    if (!state.methods.some((m) => m.enabled && m.kind !== 'suiveusePro')) return;
    if (hit) {
      state.consecutiveWins += 1;
      state.consecutiveLosses = 0;
    } else {
      state.consecutiveLosses += 1;
      state.consecutiveWins = 0;
    }
  }

  async function onNumber(n: number): Promise<void> {
    if (state.busy || !isPocket(n)) return;
    state.busy = true;
    try {
      const snapshots = new Map<Method, SpinSnapshot>();
      const played = new Set<number>();
      for (const method of state.methods) {
        if (!method.enabled) continue;
        const snapshot = { played: methodNumbers(method, state), base: [...methodBaseNumbers(method, state)] };
        snapshots.set(method, snapshot);
        for (const p of snapshot.played) played.add(p);
      }

      seams.learnAiSignals(n);

      state.history = [n, ...state.history].slice(0, historyLimit(state));
      state.tour += 1;
      const previousLastSpun = state.lastSpun;
      state.lastSpun = n;

      seams.feedTrackers(n, state.history);
      seams.learnSession(n, played);
      const targeting = state.history.length >= 3 ? seams.autoTarget(state) : null;

      if (state.paused) {
        log.info('[onNumber] PAUSED - En mode observation');
        if (state.observation.on) observe(state.observation, n, played, state.limits.observationSpins);
        for (const [method, snapshot] of snapshots) countPausedSpin(method, n, snapshot.base, state.gapCounters);
      } else {
        const result = accountSpin(state, n, snapshots, targeting?.targets ?? [], previousLastSpun, seams.defensiveTest);
        if (result.stop) recordSessionSummary(result.stop);
        const uid = user?.uid;
        if (result.net !== 0 && uid) {
          later('[FIREBASE] Erreur PNL (ignorée, calcul local continue):', () => cloud.queuePNLEntry(uid, result.net));
        }
        const hit = targeting?.virtualNumbers ? targeting.virtualNumbers.includes(n) : result.won;
        seams.updateOutcome(hit);
        countOutcomeRun(hit);
        if (state.methods.some((m) => m.enabled && m.kind === 'suiveusePro')) seams.trackSuiveusePro(n, result.won);
      }

      for (const method of state.methods) if (method.kind === 'suiveuse') method.followTarget = n;
      bump();

      const uid = user?.uid;
      if (uid && state.methods.some((m) => m.enabled)) {
        const methods = state.methods;
        const hits = methods.reduce((sum, m) => sum + m.hits, 0);
        const misses = methods.reduce((sum, m) => sum + m.misses, 0);
        const stakeSpent = totalStakeSpent(state);
        const stats = {
          hits,
          misses,
          totalReturn: state.totalReturn,
          stakeSpent,
          profit: addMoney(state.totalReturn, -stakeSpent),
          currentGap: 0,
          maxGap: 0,
        };
        later('[Firebase] Erreur file de spins (ignorée):', () => {
          cloud.queueSpinRecord({ spinNumber: n, active: true });
          cloud.queueMethodUpdate(uid, methods, n, stats);
        });
      }

      if (state.history.length >= 10 && state.history.length % 10 === 0) await seams.regenerateAi();
      await seams.afterSniper(n);
    } finally {
      state.busy = false;
      notify();
    }
  }

  function undoLastSpin(): void {
    if (state.history.length === 0 || state.tour <= 0) return;
    state.history = state.history.slice(1);
    state.tour -= 1;
    bump();
  }

  function resetMethodCounters(all: boolean): void {
    for (const method of state.methods) {
      method.hits = 0;
      method.misses = 0;
      method.stakeSpent = 0;
      method.currentGap = 0;
      method.followTarget = null;
      if (all) {
        method.maxGap = 0;
        method.lastHitTour = 0;
      }
    }
  }

  async function clearHistory(): Promise<void> {
    state.history = [];
    state.tour = 0;
    state.totalReturn = 0;
    state.currentSessionProfit = 0;
    state.lastReturn = 0;
    state.lastBet = 0;
    state.consecutiveWins = 0;
    state.consecutiveLosses = 0;
    state.paused = false;
    state.lastSpun = null;
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
    state.lastCapital = state.capitalCurrent;
    state.trackedNumbers = [];
    state.gapCounters = {};
    resetMethodCounters(false);
    seams.resetForClear();
    // The cleared state replaces the saved one at once, so the kept capital survives a restart.
    bump();
    if (user) await cloud.saveGameState(user.uid, {}).catch(() => {});
  }

  function closeResetProtection(): void {
    if (resetProtection !== null) clock.clearTimeout(resetProtection);
    resetProtection = null;
  }

  async function startNewGame(options: NewGameOptions): Promise<void> {
    recordSessionSummary('new-game');
    summarySent = false;
    sessionStart = clock.now();

    state.capitalOrigin = options.capital > 0 ? options.capital : DEFAULT_CAPITAL;
    state.stopGain = options.stopGain;
    state.stopLoss = options.stopLoss;
    state.chipIndex = options.chipIndex;
    state.playZero = options.playZero ?? true;
    state.playRepetition = options.playRepetition ?? true;
    state.martingaleType = options.martingaleType ?? 'classic';
    state.limitHistory = options.limitHistory ?? true;
    state.maxHistorySize = options.maxHistorySize ?? 50;
    log.info('[SESSION] Stratégie de mise: MARTINGALE');

    if (!options.keepHistory) {
      state.history = [];
      state.tour = 0;
      state.lastSpun = null;
      lastResetTime = clock.now();
      storage.setItem(RESET_TIME_KEY, String(lastResetTime));
      closeResetProtection();
      resetProtection = clock.setTimeout(() => {
        resetProtection = null;
        log.info('[Ravoline] Manual reset protection expired (30s)');
      }, RESET_PROTECTION_MS);
    }

    state.totalReturn = 0;
    state.currentSessionProfit = 0;
    state.lastReturn = 0;
    state.lastBet = 0;
    state.paused = false;
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
    state.bonusMultiplier = 1;
    state.lastCapital = state.capitalOrigin;
    state.consecutiveWins = 0;
    state.consecutiveLosses = 0;
    state.observation = { on: false, window: [], hits: 0 };
    try {
      seams.resetForNewGame(state.capitalOrigin);
    } catch (error) {
      log.error('[NEW SESSION] Erreur reset:', error);
    }
    log.info('[NEW SESSION] 🔄 Reset complet: profit=0, heatMode=off, AI reset, sniper reset, signature reset, détecteurs reset');

    state.trackedNumbers = [];
    resetMethodCounters(true);
    state.capitalCurrent = state.capitalOrigin;
    state.capitalMax = state.capitalOrigin;
    state.capitalMin = state.capitalOrigin;
    state.resetAt = new Date(clock.now()).toISOString();
    state.startDialogOpen = false;
    // A new game is something to keep even on a first start with nothing stored; this save replaces the
    // local copy of the game that ended.
    restored = true;
    bump();

    const signedIn = user ?? (await auth.waitForAuth());
    if (signedIn) {
      const record = {
        ...gameStateRecord(state),
        history: state.history.slice(0, savedHistoryLimit(state)),
        totalReturn: 0,
        paused: false,
        martingaleLevel: 1,
        trackedNumbers: [],
        bonusMultiplier: 1,
        resetAt: state.resetAt,
      };
      try {
        await cloud.saveGameState(signedIn.uid, record);
        await cloud.resetSessionAndStats(signedIn.uid);
      } catch (error) {
        log.error('[SESSION] Erreur sauvegarde nouvelle partie:', error);
      }
    } else {
      log.warn('[SESSION] Nouvelle partie sans utilisateur connecté: pas de copie cloud');
    }
  }

  function toggleMethod(index: number): void {
    if (applyToggle(state.methods, index, state.lastSpun)) seams.sniperAutoOff();
    bump();
  }

  function toggleMethodOf(method: Method): void {
    const index = findMethodIndex(state.methods, method);
    if (index >= 0) toggleMethod(index);
  }

  function togglePause(): void {
    state.paused = !state.paused;
    bump();
  }

  /** "Annuler": back to one chip per number; the accumulated loss stays. */
  function resetLevel(): void {
    state.martingaleLevel = 1;
    bump();
  }

  const NEXT_HISTORY_SIZE: Record<number, number> = { 30: 50, 50: 100, 100: 30 };

  function cycleHistoryLimit(): void {
    if (state.limitHistory) state.maxHistorySize = NEXT_HISTORY_SIZE[state.maxHistorySize] ?? 30;
    else state.limitHistory = true;
    bump();
  }

  /** Double click: no limit. `sizeBefore` undoes what the two clicks of the double click cycled. */
  function removeHistoryLimit(sizeBefore: number): void {
    state.limitHistory = false;
    state.maxHistorySize = sizeBefore;
    bump();
  }

  function setRouletteType(key: string): void {
    state.rouletteType = key;
    bump();
  }

  function setBonusMultiplier(value: number): void {
    state.bonusMultiplier = Number.isFinite(value) ? Math.min(2000, Math.max(1, value)) : 1;
    notify();
  }

  function setStartDialogOpen(open: boolean): void {
    state.startDialogOpen = open;
    notify();
  }

  function setLimit(key: keyof LossLimits, value: number): void {
    if (Number.isFinite(value)) state.limits[key] = value;
    notify();
  }

  function resetRuns(): void {
    state.consecutiveLosses = 0;
    state.consecutiveWins = 0;
    notify();
  }

  function enterObservation(): void {
    state.paused = true;
    state.observation = { on: true, window: [], hits: 0 };
    log.info('[Ravoline] Mode observation activé - observez sans miser');
    bump();
  }

  function leaveObservation(): void {
    state.observation = { on: false, window: [], hits: 0 };
    state.consecutiveLosses = 0;
    state.martingaleLevel = 1;
    state.accumulatedLoss = 0;
    state.paused = false;
    state.lastCapital = state.capitalCurrent;
    state.lastReturn = 0;
    state.lastBet = 0;
    log.info(`[SYNC] 🔄 Synchronisation post-pause: lastCapital=${state.lastCapital}€, lastReturn/lastBet reset`);
    log.info('[Ravoline] Mode observation désactivé - reprise des mises');
    bump();
  }

  /** The page is being unloaded: the waiting cloud copy goes now and the session ends. */
  function closePage(): void {
    saveToCloudNow();
    recordSessionSummary('app-close');
  }

  function saveLocalSession(): void {
    const now = clock.now();
    const entry: SessionEntry = {
      id: now,
      date: new Date(now).toISOString(),
      spins: state.history.length,
      profit: state.currentSessionProfit,
      capitalStart: state.capitalOrigin,
      capitalEnd: state.capitalCurrent,
      methods: enabledMethodNames(state),
      history: state.history.slice(0, 50),
    };
    sessions = [entry, ...sessions].slice(0, MAX_SESSIONS);
    try {
      storage.setItem(SESSIONS_KEY, JSON.stringify(sessions));
    } catch (error) {
      log.error('[SESSION] Erreur sauvegarde locale:', error);
    }
    notify();
  }

  /**
   * Follows the sign-in, restores the state, listens to the cloud copy and the cloud methods. Returns what
   * ends it all when the screen goes away.
   */
  function attach(): () => void {
    let stateSubscription: { uid: string; stop: () => void } | null = null;

    async function restore(signedIn: SignedInUser | null): Promise<void> {
      restoring = true;
      try {
        const found = (signedIn !== null && (await loadCloudState(signedIn.uid))) || loadLocalState();
        if (!found) {
          // First start with nothing stored: the defaults are this player's state from now on.
          restored = true;
          notify();
        }
      } finally {
        restoring = false;
      }
    }

    const stopAuth = auth.onAuthChange((next) => {
      user = next;
      notify();
      const ready = restored || restoring ? Promise.resolve() : restore(next);
      if (!next) {
        stateSubscription?.stop();
        stateSubscription = null;
        return;
      }
      void ready.then(() => {
        if (user?.uid !== next.uid || stateSubscription?.uid === next.uid) return;
        stateSubscription?.stop();
        stateSubscription = { uid: next.uid, stop: cloud.subscribeToGameState(next.uid, onRemoteState) };
      });
    });

    void auth.waitForAuth().then(() => {
      const pending = cloud.loadPendingPnl();
      if (user && pending.length > 0) log.info(`[MONEY] Récupération de ${pending.length} entrées PNL en attente`);
    });

    const stopMethods = cloud.subscribeToMethods(onCloudMethods);

    return () => {
      stopAuth();
      stateSubscription?.stop();
      stopMethods();
      saveToCloudNow();
      if (user) void cloud.flushNow(user.uid).catch((error) => log.error('[Firebase] Flush error:', error));
    };
  }

  const api: Session = {
    state,
    get user() {
      return user;
    },
    get sessions(): readonly SessionEntry[] {
      return sessions;
    },
    get restored() {
      return restored;
    },
    subscribe(subscriber) {
      subscribers.add(subscriber);
      subscriber(view());
      return () => {
        subscribers.delete(subscriber);
      };
    },
    onNumber,
    undoLastSpin,
    clearHistory,
    startNewGame,
    persistState,
    applyState,
    loadLocalState,
    loadCloudState,
    recordSessionSummary,
    onRemoteState,
    onCloudMethods,
    toggleMethod,
    toggleMethodOf,
    togglePause,
    resetLevel,
    cycleHistoryLimit,
    removeHistoryLimit,
    setRouletteType,
    setBonusMultiplier,
    setStartDialogOpen,
    setLimit,
    resetRuns,
    enterObservation,
    leaveObservation,
    saveLocalSession,
    closePage,
    attach,
  };
  return api;
}
