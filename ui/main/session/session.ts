// The main screen's session: the game on the screen and every operation the components call. The spin is
// in play.ts, the saves and the restore in persistence.ts; this file ties them to the sign-in and the cloud.
// Storage, clock, cloud, sign-in and the engines are handed in, so a whole game runs in a test without a
// browser (wiring.ts builds the page's own).

import { log } from '../../log';
import { type ResetReason, type SpinEngine, type SpinSteps, type StakePlan, enginesOf } from '../game/engine';
import type { Clock, PageStorage } from '../game/platform';
import {
  type CloudMethodDoc,
  type Method,
  coveredNumbers,
  findMethodIndex,
  mergeCloudMethods,
  switchNotice,
  toggleMethod as applyToggle,
} from '../game/methods';
import { checkLimit } from '../limits/limits';
import { addMoney } from '../../money';
import {
  type GameStateCloud,
  RESET_TIME_KEY,
  STATE_KEY,
  createPersistence,
} from './persistence';
import { type MethodStats, createMethodStats } from '../game/methodStats';
import { enterObservation as startObserving, initialObservation, leaveObservation as stopObserving } from '../game/observation';
import { coreSteps } from '../game/coreEngines';
import { createPlay } from '../game/play';
import { createStaking } from '../game/stake';
import { DEFAULT_CAPITAL, type MartingaleType, type RawRecord, savedHistoryLimit } from '../game/record';
import { type LossLimits, type ScreenState, enabledMethodNames, initialState, startingLimits, totalStakeSpent } from '../game/state';

export { RESET_TIME_KEY, STATE_KEY };
export const SESSIONS_KEY = 'quintar_sessions';
const MAX_SESSIONS = 20;

export interface SignedInUser {
  uid: string;
  email?: string | null;
}

export interface SessionAuth {
  onAuthChange(callback: (user: SignedInUser | null) => void): () => void;
  waitForAuth(): Promise<SignedInUser | null>;
}

/** The cloud operations the session uses. */
export interface SessionCloud extends GameStateCloud {
  subscribeToGameState(uid: string, onState: (state: Record<string, unknown> | null) => void): () => void;
  /** Each entry is a document's id (as `id`) and its fields. */
  subscribeToMethods(onList: (methods: Record<string, unknown>[]) => void): () => void;
  /** Writes the summary of the game `gameId`, replacing an earlier one of the same game. */
  saveSessionToHistory(uid: string, summary: SessionSummary, gameId: string): Promise<unknown>;
  resetSessionAndStats(uid: string): Promise<unknown>;
  queuePNLEntry(uid: string, value: number): void;
  queueMethodUpdate(uid: string, methods: Method[], spin: number, stats: Record<string, number>): void;
  /** The spin record travels with the next flush of `uid`'s queue. */
  queueSpinRecord(record: { spinNumber: number; active: boolean }, uid: string): void;
  flushNow(uid: string): Promise<unknown>;
  loadPendingPnl(): unknown[];
}

/** Where the session takes what each engine shows: an object with a `view`, under the name the screen reads it by. */
export type ViewSources<V> = { readonly [K in keyof V]: { view(): V[K] } };

export interface SessionDeps<V extends object = object> {
  storage: PageStorage;
  clock: Clock;
  cloud: SessionCloud;
  auth: SessionAuth;
  /** The engines of the spin under the steps they join; the core engines alone when left out. */
  steps?: SpinSteps;
  /** Engines that join no step of the spin (a stake or a slice of the record of their own). */
  alongside?: readonly SpinEngine[];
  /** What the screen shows of the engines (`SessionView.engines`). */
  views?: ViewSources<V>;
  /** Coalesces the writes of the local copy (see persistence.ts); every change writes at once without it. */
  deferLocalWrite?: (write: () => void) => void;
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

export type SummaryReason = 'app-close' | 'stop-gain' | 'stop-loss' | 'new-game' | 'clear' | 'sign-out';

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
  /** The loss-management limits typed where the game starts; the others start at their defaults for it. */
  limits?: Partial<LossLimits>;
}

/** What the screen shows: a copy of the state taken at each change, so every change is a new value. */
export interface SessionView<V extends object = object> {
  state: ScreenState;
  user: SignedInUser | null;
  sessions: readonly SessionEntry[];
  coveredNumbers: Set<number>;
  /** What every enabled method stakes on the next spin. */
  stake: StakePlan;
  /** What the last method switched on turned off, until the next switch or until it is closed. */
  switchNotice: string | null;
  /** What each engine shows, under its name (none of a screen built without that engine). */
  engines: Readonly<Partial<V>>;
}

export interface Session<V extends object = object> {
  readonly state: ScreenState;
  readonly user: SignedInUser | null;
  readonly sessions: readonly SessionEntry[];
  /** The stored state was restored, or it is known there is none: saving is on. */
  readonly restored: boolean;
  /** The per-method statistics of the views, kept up to date spin by spin. */
  readonly methodStats: MethodStats;
  /** Store contract: the subscriber gets a view now and after every change. */
  subscribe(subscriber: (view: SessionView<V>) => void): () => void;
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
  /** The notice of what a switch turned off is closed. */
  dismissSwitchNotice(): void;
  toggleMethodOf(method: Method): void;
  togglePause(): void;
  resetLevel(): void;
  cycleHistoryLimit(): void;
  removeHistoryLimit(sizeBefore: number): void;
  setRouletteType(key: string): void;
  setBonusMultiplier(value: number): void;
  setStartDialogOpen(open: boolean): void;
  /** Answers the refusal of a value out of range (the limit then keeps its value), or null. */
  setLimit(key: keyof LossLimits, value: number): string | null;
  resetRuns(): void;
  enterObservation(): void;
  leaveObservation(): void;
  /** Every method off but the one named. */
  playOnly(name: string): void;
  saveLocalSession(): void;
  /** Something an engine keeps changed outside a spin: redraw and save. */
  changed(): void;
  closePage(): void;
  attach(): () => void;
}

export function createSession<V extends object = object>(deps: SessionDeps<V>): Session<V> {
  const { storage, clock, cloud, auth } = deps;
  const steps = deps.steps ?? coreSteps();
  const engines = enginesOf(steps, deps.alongside);
  const staking = createStaking(engines);
  /** The built-in methods the engines bring to the method list. */
  const featureMethods = engines.flatMap((engine) => engine.methods ?? []);
  const state: ScreenState = initialState(featureMethods);

  let user: SignedInUser | null = null;
  /** The account whose game the screen holds (it stays after a sign-out until another account signs in). */
  let boundUid: string | null = null;
  let restoring: Promise<void> | null = null;
  /** The game's result when its summary was written: it is summarized again only once its result moves. */
  let summarizedProfit: number | null = null;
  let sessionStart = clock.now();
  let sessions: SessionEntry[] = readSessions();
  let lastSwitchNotice: string | null = null;
  const subscribers = new Set<(view: SessionView<V>) => void>();

  const methodStats = createMethodStats(state);
  const persistence = createPersistence({
    storage,
    clock,
    cloud,
    state,
    engines,
    featureMethods,
    currentUid: () => user?.uid ?? null,
    notify,
    defer: deps.deferLocalWrite,
  });
  const { persistState, applyState, loadLocalState, loadCloudState, onRemoteState } = persistence;

  function readSessions(): SessionEntry[] {
    try {
      const list = JSON.parse(storage.getItem(SESSIONS_KEY) ?? '[]');
      return Array.isArray(list) ? list.slice(0, MAX_SESSIONS) : [];
    } catch (error) {
      log.warn('[SESSION] Sessions illisibles:', error);
      return [];
    }
  }

  function engineViews(): Partial<V> {
    const views: Partial<V> = {};
    const sources = deps.views;
    if (sources) for (const name of Object.keys(sources) as (keyof V)[]) views[name] = sources[name].view();
    return views;
  }

  function view(): SessionView<V> {
    const shown: ScreenState = {
      ...state,
      methods: state.methods.map((m) => ({ ...m })),
      limits: { ...state.limits },
      observation: { ...state.observation },
    };
    return {
      state: shown,
      user,
      sessions,
      coveredNumbers: coveredNumbers(state.methods, state),
      stake: staking.plan(shown),
      switchNotice: lastSwitchNotice,
      engines: engineViews(),
    };
  }

  /** The history list is replaced, never changed in place: a new list is a changed history. */
  let seenHistory = state.history;
  function noticeHistory(): void {
    if (state.history === seenHistory) return;
    seenHistory = state.history;
    for (const engine of engines) engine.historyChanged?.(state);
  }

  /** While a spin runs, the screen is told once, when it ends (its generators change what it shows). */
  let spinning = false;
  let toldDuringSpin = false;

  function notify(): void {
    if (spinning) {
      toldDuringSpin = true;
      return;
    }
    noticeHistory();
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

  function resetEngines(reason: ResetReason, label: string): void {
    for (const engine of engines) {
      try {
        engine.reset?.(reason, state);
      } catch (error) {
        log.error(label, engine.name, error);
      }
    }
  }

  /** A new game begins: it has no summary yet. */
  function startSession(): void {
    summarizedProfit = null;
    sessionStart = clock.now();
  }

  function onCloudMethods(docs: Record<string, unknown>[]): void {
    const withIds = docs.filter((d): d is CloudMethodDoc => typeof d.id === 'string');
    const merged = mergeCloudMethods(state.methods, withIds);
    if (!merged) return;
    state.methods = merged;
    bump();
  }

  /**
   * The game ends (a stop, a new game, a clear, a sign-out, the window closing): its summary is written once,
   * with its result so far. A game whose result moves after a stop writes it again under the same id, so each
   * game is one summary with its real result.
   */
  function recordSessionSummary(reason: SummaryReason, account: SignedInUser | null = user): void {
    if (summarizedProfit === state.currentSessionProfit || state.tour < 1 || !account) return;
    summarizedProfit = state.currentSessionProfit;
    // The game's id is the time it started; a game never started from the dialog takes the time of its first end.
    state.resetAt ??= new Date(clock.now()).toISOString();
    const gameId = `game-${Date.parse(state.resetAt)}`;
    const wins = state.methods.reduce((sum, m) => sum + m.hits, 0);
    const summary: SessionSummary = {
      totalPlayed: state.tour,
      spins: state.tour,
      totalWins: wins,
      wins,
      profit: state.currentSessionProfit,
      pnl: state.currentSessionProfit,
      // A cleared history starts its game at the capital it kept.
      capitalStart: addMoney(state.capitalCurrent, -state.currentSessionProfit),
      capitalEnd: state.capitalCurrent,
      duration: Math.floor((clock.now() - sessionStart) / 1000),
      stopGain: state.stopGain,
      stopLoss: state.stopLoss,
      martingaleType: state.martingaleType,
      reason,
      methodsUsed: enabledMethodNames(state).slice(0, 10),
    };
    cloud.saveSessionToHistory(account.uid, summary, gameId).catch((error) => log.error('[SESSION] Erreur sauvegarde session:', error));
    log.info(`[SESSION] ✅ Session sauvegardée (${reason}): ${state.tour} spins, profit: ${state.currentSessionProfit}€`);
  }

  /** The spin and the method statistics go to the cloud queues after the handler. */
  function queueSpin(n: number): void {
    const uid = user?.uid;
    if (!uid || !state.methods.some((m) => m.enabled)) return;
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
      cloud.queueSpinRecord({ spinNumber: n, active: true }, uid);
      cloud.queueMethodUpdate(uid, methods, n, stats);
    });
  }

  function queueResult(net: number): void {
    const uid = user?.uid;
    if (uid) later('[FIREBASE] Erreur PNL (ignorée, calcul local continue):', () => cloud.queuePNLEntry(uid, net));
  }

  const play = createPlay({ state, steps, engines, staking, stopped: recordSessionSummary, queueResult, changed: bump, queueSpin, notify });

  // The spin itself runs to its end before this returns; callers may await it all the same.
  async function onNumber(n: number): Promise<void> {
    spinning = true;
    try {
      play.onNumber(n);
    } finally {
      spinning = false;
      if (toldDuringSpin) {
        toldDuringSpin = false;
        notify();
      }
    }
  }

  function undoLastSpin(): void {
    if (state.history.length === 0 || state.tour <= 0) return;
    state.history = state.history.slice(1);
    state.plays = state.plays.slice(1);
    state.tour -= 1;
    bump();
  }

  /** The history goes; the capital stays, the engines clear what they kept of this history (the accounting's counts). */
  async function clearHistory(): Promise<void> {
    recordSessionSummary('clear');
    startSession();
    state.resetAt = new Date(clock.now()).toISOString();
    state.history = [];
    state.plays = [];
    state.tour = 0;
    state.paused = false;
    state.lastSpun = null;
    resetEngines('clear', '[SESSION] Erreur reset:');
    // The cleared state replaces the saved one at once, so the kept capital survives a restart.
    bump();
    if (user) await cloud.saveGameState(user.uid, {}).catch(() => {});
  }

  async function startNewGame(options: NewGameOptions): Promise<void> {
    recordSessionSummary('new-game');
    startSession();

    state.capitalOrigin = options.capital > 0 ? options.capital : DEFAULT_CAPITAL;
    state.stopGain = options.stopGain;
    state.stopLoss = options.stopLoss;
    state.chipIndex = options.chipIndex;
    state.playZero = options.playZero ?? true;
    state.playRepetition = options.playRepetition ?? true;
    state.martingaleType = options.martingaleType ?? 'classic';
    state.limitHistory = options.limitHistory ?? true;
    state.maxHistorySize = options.maxHistorySize ?? 50;
    // The counts the player set stay; the money limits follow the new capital and stop unless typed.
    const { totalStakeLimit: _stake, sessionLossMax: _loss, ...counts } = state.limits;
    state.limits = startingLimits(state.capitalOrigin, state.stopLoss, { ...counts, ...options.limits });
    log.info('[SESSION] Stratégie de mise: MARTINGALE');

    if (!options.keepHistory) {
      state.history = [];
      state.plays = [];
      state.tour = 0;
      state.lastSpun = null;
      persistence.markReset();
    }

    state.paused = false;
    state.observation = initialObservation();
    // The accounting starts the capital over from capitalOrigin.
    resetEngines('new-game', '[NEW SESSION] Erreur reset:');
    log.info('[NEW SESSION] 🔄 Reset complet: profit=0, heatMode=off, AI reset, sniper reset, signature reset, détecteurs reset');

    state.resetAt = new Date(clock.now()).toISOString();
    state.startDialogOpen = false;
    // A new game is something to keep even on a first start with nothing stored; this save replaces the
    // local copy of the game that ended.
    persistence.open();
    bump();

    const signedIn = user ?? (await auth.waitForAuth());
    if (signedIn) {
      const record = {
        ...persistence.record(),
        totalReturn: 0,
        paused: false,
        martingaleLevel: 1,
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
    const method = state.methods[index];
    const othersOn = state.methods.filter((m) => m.enabled && m !== method);
    const automaticOff = applyToggle(state.methods, index, state.lastSpun);
    const alsoOff = engines.flatMap((engine) => engine.methodToggled?.(automaticOff) ?? []);
    const methodsOff = othersOn.filter((m) => !m.enabled).map((m) => m.name);
    lastSwitchNotice = method?.enabled ? switchNotice(method.name, methodsOff, alsoOff) : null;
    bump();
  }

  function dismissSwitchNotice(): void {
    lastSwitchNotice = null;
    notify();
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

  /** A loss-management field; a value out of its range is refused with the sentence that says why. */
  function setLimit(key: keyof LossLimits, value: number): string | null {
    const checked = checkLimit(key, value);
    if ('value' in checked) state.limits[key] = checked.value;
    notify();
    return 'error' in checked ? checked.error : null;
  }

  function resetRuns(): void {
    state.consecutiveLosses = 0;
    state.consecutiveWins = 0;
    notify();
  }

  function enterObservation(): void {
    startObserving(state);
    bump();
  }

  function leaveObservation(): void {
    stopObserving(state);
    bump();
  }

  /** Every method off but the named one (the simulation plays SNIPER alone). */
  function playOnly(name: string): void {
    for (const method of state.methods) method.enabled = method.name === name;
    bump();
  }

  /** The page is being unloaded: the waiting cloud copy goes now and the session ends. */
  function closePage(): void {
    persistence.flushLocal();
    persistence.saveToCloudNow();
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

  /** A different account signed in: the screen starts over on a fresh game and reads that account's own. */
  function startOver(): void {
    persistence.startOver();
    Object.assign(state, initialState(featureMethods));
    resetEngines('account', '[SESSION] Erreur reset:');
    restoring = null;
    startSession();
    notify();
  }

  /** Restores the account's game (the cloud copy, else the local one); with nothing anywhere, saving opens. */
  function restore(signedIn: SignedInUser | null): Promise<void> {
    restoring ??= (async () => {
      if (signedIn) persistence.claimLocalCopy(signedIn.uid);
      const found = (signedIn !== null && (await loadCloudState(signedIn.uid))) || loadLocalState();
      if (!found && user?.uid === signedIn?.uid) {
        // First start with nothing stored: the defaults are this player's state from now on.
        persistence.open();
        notify();
      }
    })();
    return restoring;
  }

  /**
   * Follows the sign-in, restores the state, listens to the cloud copy and the cloud methods. Returns what
   * ends it all when the screen goes away.
   */
  function attach(): () => void {
    let stateSubscription: { uid: string; stop: () => void } | null = null;
    const stopStateSubscription = () => {
      stateSubscription?.stop();
      stateSubscription = null;
    };

    const stopAuth = auth.onAuthChange((next) => {
      const previous = user;
      user = next;
      if (!next) {
        // The account's game ends for it; its timers and listeners end; its queued entries stay its own.
        recordSessionSummary('sign-out', previous);
        stopStateSubscription();
        persistence.stop();
        if (previous) void cloud.flushNow(previous.uid).catch((error) => log.error('[Firebase] Flush error:', error));
        if (!persistence.restored) void restore(null);
        notify();
        return;
      }
      if (boundUid !== null && boundUid !== next.uid) {
        stopStateSubscription();
        startOver();
      }
      boundUid = next.uid;
      notify();
      const ready = persistence.restored ? Promise.resolve() : restore(next);
      void ready.then(() => {
        if (user?.uid !== next.uid || stateSubscription?.uid === next.uid) return;
        stopStateSubscription();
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
      stopStateSubscription();
      stopMethods();
      persistence.flushLocal();
      persistence.saveToCloudNow();
      if (user) void cloud.flushNow(user.uid).catch((error) => log.error('[Firebase] Flush error:', error));
    };
  }

  return {
    state,
    get user() {
      return user;
    },
    get sessions(): readonly SessionEntry[] {
      return sessions;
    },
    get restored() {
      return persistence.restored;
    },
    methodStats,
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
    dismissSwitchNotice,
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
    playOnly,
    saveLocalSession,
    changed: bump,
    closePage,
    attach,
  };
}
