// The main screen's session: the game on the screen and every operation the components call, and the wiring
// of its parts: the spin (game/play.ts), the saves and the restore (persistence.ts), the following of the
// sign-in (signIn.ts), the game's summary (summary.ts) and the games kept on this machine (sessionList.ts).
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
import { type LossLimits, checkLimit, startingLimits } from '../game/lossLimits';
import { addMoney } from '../../money';
import {
  type GameStateCloud,
  RESET_TIME_KEY,
  STATE_KEY,
  createPersistence,
} from './persistence';
import { createMethodStats } from '../game/methodStats';
import type { NewGameOptions, Session, SessionView, SummaryReason } from '../game/session';
import { SESSIONS_KEY, createSessionList } from './sessionList';
import { type SessionAuth, type SignInCloud, createSignIn } from './signIn';
import { type SessionSummary, createSummaries } from './summary';
import { enterObservation as startObserving, initialObservation, leaveObservation as stopObserving } from '../game/observation';
import { coreSteps } from '../game/coreEngines';
import { createPlay } from '../game/play';
import { createStaking } from '../game/stake';
import { DEFAULT_CAPITAL } from '../game/record';
import { type ScreenState, enabledMethodNames, initialState, totalStakeSpent } from '../game/state';

export { RESET_TIME_KEY, SESSIONS_KEY, STATE_KEY };
export type { SessionAuth, SessionSummary };

/** The cloud operations the session uses. */
export interface SessionCloud extends GameStateCloud, SignInCloud {
  /** Writes the summary of the game `gameId`, replacing an earlier one of the same game. */
  saveSessionToHistory(uid: string, summary: SessionSummary, gameId: string): Promise<unknown>;
  resetSessionAndStats(uid: string): Promise<unknown>;
  queuePNLEntry(uid: string, value: number): void;
  queueMethodUpdate(uid: string, methods: Method[], spin: number, stats: Record<string, number>): void;
  /** The spin record travels with the next flush of `uid`'s queue. */
  queueSpinRecord(record: { spinNumber: number; active: boolean }, uid: string): void;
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

export function createSession<V extends object = object>(deps: SessionDeps<V>): Session<V> {
  const { storage, clock, cloud, auth } = deps;
  const steps = deps.steps ?? coreSteps();
  const engines = enginesOf(steps, deps.alongside);
  const staking = createStaking(engines);
  /** The built-in methods the engines bring to the method list. */
  const featureMethods = engines.flatMap((engine) => engine.methods ?? []);
  const state: ScreenState = initialState(featureMethods);

  const subscribers = new Set<(view: SessionView<V>) => void>();
  const sessions = createSessionList(storage);
  let lastSwitchNotice: string | null = null;

  const methodStats = createMethodStats(state);
  const persistence = createPersistence({
    storage,
    clock,
    cloud,
    state,
    engines,
    featureMethods,
    currentUid: () => signIn.user?.uid ?? null,
    notify,
    defer: deps.deferLocalWrite,
  });
  const { persistState, applyState, loadLocalState, loadCloudState, onRemoteState } = persistence;
  const signIn = createSignIn({ auth, cloud, persistence, onCloudMethods, startOver, notify, signedOut: (previous) => summaries.record('sign-out', previous) });
  const summaries = createSummaries({ state, clock, cloud, user: () => signIn.user });
  const recordSessionSummary = (reason: SummaryReason) => summaries.record(reason);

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
      user: signIn.user,
      sessions: sessions.entries,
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

  function onCloudMethods(docs: Record<string, unknown>[]): void {
    const withIds = docs.filter((d): d is CloudMethodDoc => typeof d.id === 'string');
    const merged = mergeCloudMethods(state.methods, withIds);
    if (!merged) return;
    state.methods = merged;
    bump();
  }

  /** The spin and the method statistics go to the cloud queues after the handler. */
  function queueSpin(n: number): void {
    const uid = signIn.user?.uid;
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
    const uid = signIn.user?.uid;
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
    summaries.startAnew();
    state.resetAt = new Date(clock.now()).toISOString();
    state.history = [];
    state.plays = [];
    state.tour = 0;
    state.paused = false;
    state.lastSpun = null;
    resetEngines('clear', '[SESSION] Erreur reset:');
    // The cleared state replaces the saved one at once, so the kept capital survives a restart.
    bump();
    const signedIn = signIn.user;
    if (signedIn) await cloud.saveGameState(signedIn.uid, {}).catch(() => {});
  }

  async function startNewGame(options: NewGameOptions): Promise<void> {
    recordSessionSummary('new-game');
    summaries.startAnew();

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

    const signedIn = signIn.user ?? (await auth.waitForAuth());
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
    sessions.save(state, clock.now());
    notify();
  }

  /** A different account signed in: the screen starts over on a fresh game and reads that account's own. */
  function startOver(): void {
    persistence.startOver();
    Object.assign(state, initialState(featureMethods));
    resetEngines('account', '[SESSION] Erreur reset:');
    summaries.startAnew();
    notify();
  }

  return {
    state,
    get user() {
      return signIn.user;
    },
    get sessions() {
      return sessions.entries;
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
    attach: signIn.attach,
  };
}
