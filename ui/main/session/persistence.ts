// Where the game is kept: the local copy written at every change, the cloud copy 3 s later, the save gate,
// the restore and its reconciliation with the cloud copy, remote changes, and which account a local copy
// belongs to. Storage, clock and cloud are handed in.

import { log } from '../../log';
import type { BuiltinMethod } from '../game/builtin';
import type { SpinEngine } from '../game/engine';
import type { Clock, PageStorage } from '../game/platform';
import { type RawRecord, fromRecord, isClearedMarker, isPocket, resetTimeOf, revisionOf, toRecord } from '../game/record';
import { limitsFollowing } from '../game/lossLimits';
import type { ScreenState } from '../game/state';

export const STATE_KEY = 'quintar_state';
export const RESET_TIME_KEY = 'quintar_last_reset_time';
/** The account whose game `quintar_state` holds (absent for a copy written before accounts were told apart). */
export const STATE_OWNER_KEY = 'quintar_state_owner';
/**
 * Present while the local copy holds a change of a signed-in game that no cloud save has taken yet (the window
 * closed within the 3 s delay, or the cloud could not be written): at the same spin count it is the later copy.
 */
export const STATE_UNSYNCED_KEY = 'quintar_state_unsynced';
/** The keys that belong to the account of the local copy; another account's are set aside under its uid. */
const ACCOUNT_KEYS = [STATE_KEY, RESET_TIME_KEY, STATE_UNSYNCED_KEY];
export const parkedKey = (key: string, uid: string) => `${key}_of_${uid}`;

export const CLOUD_SAVE_DELAY_MS = 3000;
const RESET_PROTECTION_MS = 30000;
/** Waits before each new attempt at a cloud read that failed (the last one repeats). */
export const CLOUD_READ_RETRY_MS = [5000, 10000, 30000, 60000];
/** The latest time a JavaScript date can hold. */
const LATEST_TIME = 8.64e15;

/** The game-state operations of the cloud sync. */
export interface GameStateCloud {
  saveGameState(uid: string, state: RawRecord): Promise<unknown>;
  loadGameState(uid: string): Promise<RawRecord | null>;
}

export interface PersistenceDeps {
  storage: PageStorage;
  clock: Clock;
  cloud: GameStateCloud;
  state: ScreenState;
  engines: readonly SpinEngine[];
  /** The built-in methods the engines bring, laid under a record's methods as the game's own are. */
  featureMethods: readonly BuiltinMethod[];
  /** The account signed in now, or null. */
  currentUid(): string | null;
  notify(): void;
  /**
   * Runs a write of the local copy a little later, so that many changes in a row write it once (the page
   * coalesces to a frame); without it every change writes at once.
   */
  defer?: (write: () => void) => void;
}

const numberOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

/** Where a copy of the game stands: which game (its reset stamp), how many saves and spins into it. */
interface Standing {
  resetAt: unknown;
  revision: number;
  tour: number;
}

const standingOf = (raw: RawRecord): Standing => ({ resetAt: raw.resetAt, revision: revisionOf(raw), tour: numberOr(raw.tour, 0) });

/**
 * Positive when copy `a` is a later save than `b`, 0 at the same point, negative when earlier. Of two games the
 * one started later is the later; within a game, the one saved more times, or (when one of them was written
 * before saves were counted) the one with more spins. Which number each shows last says nothing: a spin entered
 * on one side only makes them differ whichever is later.
 */
function compareSaves(a: Standing, b: Standing): number {
  const games = resetTimeOf({ resetAt: a.resetAt }) - resetTimeOf({ resetAt: b.resetAt });
  if (games !== 0) return games;
  if (a.revision > 0 && b.revision > 0) return a.revision - b.revision;
  return a.tour - b.tour;
}

export type Persistence = ReturnType<typeof createPersistence>;

export function createPersistence({ storage, clock, cloud, state, engines, featureMethods, currentUid, notify, defer }: PersistenceDeps) {
  /** Saving starts once the stored state was restored, or once it is known that there is none. */
  let restored = false;
  /** A cloud copy may only be replaced once it has been read in this session. */
  let cloudRead = false;
  /** Bumped when another account takes over, so that work started for the old one applies nothing. */
  let generation = 0;
  let lastResetTime = readResetTime();
  let resetProtection: unknown = null;
  let cloudSaveTimer: unknown = null;
  let retryTimer: unknown = null;
  let retries = 0;
  let localWriteWaiting = false;
  /** The local copy holds changes the cloud copy lacks; `changes` counts them, so a save knows it took the last. */
  let unsynced = storage.getItem(STATE_UNSYNCED_KEY) !== null;
  let changes = 0;
  /** The cloud copy was found older than the local one: once the local one is back, the cloud gets it. */
  let cloudBehind = false;
  /** The saves of the game on the screen (see `revisionOf`): the count of the copy it came from, plus one a change. */
  let revision = 0;

  if (lastResetTime > 0) log.info('[Ravoline] Loaded lastResetTime from localStorage:', new Date(lastResetTime).toISOString());

  /** A stored time that no clock can hold (damaged, or written by hand) reads as no reset at all. */
  function readResetTime(): number {
    const time = Number(storage.getItem(RESET_TIME_KEY));
    return Number.isFinite(time) && time > 0 && time <= LATEST_TIME ? time : 0;
  }

  function record(): RawRecord {
    const slices = engines.reduce<RawRecord>((all, engine) => ({ ...all, ...engine.record?.() }), {});
    return { ...toRecord(state, slices), revision };
  }

  function writeLocal(): void {
    try {
      storage.setItem(STATE_KEY, JSON.stringify(record()));
      const uid = currentUid();
      if (uid) storage.setItem(STATE_OWNER_KEY, uid);
      if (unsynced) storage.setItem(STATE_UNSYNCED_KEY, '1');
      else storage.removeItem(STATE_UNSYNCED_KEY);
    } catch (error) {
      log.error('Error saving to localStorage:', error);
    }
  }

  /** The local copy is written once for all the changes made before the deferred write runs. */
  function writeLocalSoon(): void {
    if (!defer) return writeLocal();
    if (localWriteWaiting) return;
    localWriteWaiting = true;
    defer(flushLocal);
  }

  /** A local write still waiting is made now (before the copy is read, and when the page goes away). */
  function flushLocal(): void {
    if (!localWriteWaiting) return;
    localWriteWaiting = false;
    writeLocal();
  }

  function cancelCloudSave(): void {
    if (cloudSaveTimer !== null) clock.clearTimeout(cloudSaveTimer);
    cloudSaveTimer = null;
  }

  function scheduleCloudSave(): void {
    const uid = currentUid();
    if (!uid || !cloudRead) return;
    cancelCloudSave();
    cloudSaveTimer = clock.setTimeout(() => saveToCloud(uid), CLOUD_SAVE_DELAY_MS);
  }

  function saveToCloud(uid: string): void {
    cloudSaveTimer = null;
    if (currentUid() !== uid) return;
    const sent = changes;
    cloud
      .saveGameState(uid, record())
      .then(() => {
        if (changes === sent && currentUid() === uid) markSynced();
      })
      .catch((error) => log.error('Error saving to Firestore:', error));
  }

  /** The local copy and the cloud copy hold the same game. */
  function markSynced(): void {
    unsynced = false;
    storage.removeItem(STATE_UNSYNCED_KEY);
  }

  /** The player changed the game: the local copy now, the cloud copy after the delay. */
  function persistState(): void {
    if (!restored) return;
    revision += 1;
    if (currentUid()) {
      unsynced = true;
      changes += 1;
    }
    writeLocalSoon();
    scheduleCloudSave();
  }

  /** A cloud save still waiting for its delay is made at once (the screen or the page is going away). */
  function saveToCloudNow(): void {
    const uid = currentUid();
    if (cloudSaveTimer === null || !uid) return;
    clock.clearTimeout(cloudSaveTimer);
    saveToCloud(uid);
  }

  /**
   * Lays a stored or remote record over the screen. It updates the screen and the local copy only: the cloud
   * already holds it, or it came from the local copy.
   */
  function applyState(raw: RawRecord): void {
    const saved = fromRecord(raw, featureMethods);
    state.history = saved.history;
    state.plays = saved.plays;
    state.tour = saved.tour;
    state.totalReturn = saved.totalReturn;
    if (saved.paused) state.paused = true;
    state.lastSpun = saved.lastSpun;
    if (!state.startDialogOpen) {
      state.limits = limitsFollowing(state.limits, state, saved);
      state.capitalOrigin = saved.capitalOrigin;
      state.stopGain = saved.stopGain;
      state.stopLoss = saved.stopLoss;
      state.chipIndex = saved.chipIndex;
    }
    state.capitalCurrent = saved.capitalCurrent;
    state.capitalMax = saved.capitalMax;
    state.capitalMin = saved.capitalMin;
    state.martingaleLevel = saved.martingaleLevel;
    state.rouletteType = saved.rouletteType;

    if (saved.currentSessionProfit === 0 && state.currentSessionProfit !== 0) {
      log.info(`[applyState] 🛡️ Préservation sessionProfit local: ${state.currentSessionProfit}€ (Firebase: 0€)`);
    } else {
      state.currentSessionProfit = saved.currentSessionProfit;
    }
    state.lastCapital = saved.lastCapital;
    state.lastReturn = saved.lastReturn;
    state.lastBet = saved.lastBet;
    state.playZero = saved.playZero;
    state.playRepetition = saved.playRepetition;
    state.limitHistory = saved.limitHistory;
    state.maxHistorySize = saved.maxHistorySize;
    state.martingaleType = saved.martingaleType;
    state.resetAt = saved.resetAt ?? state.resetAt;
    state.methods = saved.methods;
    revision = revisionOf(raw);
    for (const engine of engines) engine.restore?.(raw, state);

    restored = true;
    state.refreshCounter += 1;
    writeLocalSoon();
    notify();
  }

  function readLocal(): RawRecord | null {
    flushLocal();
    const text = storage.getItem(STATE_KEY);
    if (text === null) return null;
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error('not a game record');
    return parsed as RawRecord;
  }

  function loadLocalState(): boolean {
    try {
      const local = readLocal();
      if (local === null) return false;
      applyState(local);
      if (cloudBehind) scheduleCloudSave();
      cloudBehind = false;
      return true;
    } catch (error) {
      log.error('Error loading from localStorage:', error);
      return false;
    }
  }

  /**
   * The cloud copy is written 3 s after the local one: spins entered or settings changed just before the page
   * closed, or while the cloud could not be written, exist only in the local copy. It is the later one when it
   * is a later save, or at the same point with changes that no cloud save took.
   */
  function localIsLater(cloudRecord: RawRecord): boolean {
    let local: RawRecord | null;
    try {
      local = readLocal();
    } catch {
      return false;
    }
    if (!local) return false;
    const lead = compareSaves(standingOf(local), standingOf(cloudRecord));
    return lead > 0 || (lead === 0 && unsynced);
  }

  /** Applies the cloud copy unless the local one is later; drops its session when older than the last reset. */
  function reconcile(cloudRecord: RawRecord | null): boolean {
    cloudBehind = false;
    if (!cloudRecord || isClearedMarker(cloudRecord)) return false;
    if (localIsLater(cloudRecord)) {
      log.info('[Ravoline] Copie locale plus récente que la copie cloud: reprise locale');
      unsynced = true;
      cloudBehind = true;
      return false;
    }
    unsynced = false;
    let record = cloudRecord;
    const hasHistory = Array.isArray(record.history) && record.history.some(isPocket);
    if (lastResetTime > 0 && hasHistory && resetTimeOf(record) < lastResetTime) {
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

  /**
   * Reads the cloud copy; `undefined` when the read failed (another attempt is then planned) or another
   * account took over meanwhile.
   */
  async function readCloud(uid: string): Promise<RawRecord | null | undefined> {
    const started = generation;
    try {
      const cloudRecord = await cloud.loadGameState(uid);
      if (started !== generation) return undefined;
      cloudRead = true;
      return cloudRecord;
    } catch (error) {
      log.error('Error loading from Firestore:', error);
      if (started === generation) retryCloudRead(uid);
      return undefined;
    }
  }

  async function loadCloudState(uid: string): Promise<boolean> {
    const cloudRecord = await readCloud(uid);
    return cloudRecord !== undefined && reconcile(cloudRecord);
  }

  /**
   * Until the cloud copy has been read, nothing may replace it: the game is kept in the local copy and the
   * read is tried again in the background. Once it succeeds it is reconciled as at start.
   */
  function retryCloudRead(uid: string): void {
    const wait = CLOUD_READ_RETRY_MS[Math.min(retries, CLOUD_READ_RETRY_MS.length - 1)];
    retries += 1;
    const started = generation;
    retryTimer = clock.setTimeout(async () => {
      retryTimer = null;
      if (started !== generation || currentUid() !== uid) return;
      const cloudRecord = await readCloud(uid);
      if (cloudRecord === undefined) return;
      log.info('[Ravoline] Copie cloud relue après échec');
      if (!reconcile(cloudRecord)) persistState();
    }, wait);
  }

  /**
   * A delivery of the cloud copy's listener: a change made elsewhere (another window or machine), the echo of
   * a save made here, or at first the copy as it was, which may be older than the game restored here.
   */
  function onRemoteState(raw: RawRecord | null): void {
    // The listener has read the document: from now on it may be replaced.
    cloudRead = true;
    if (!raw) return;
    const history = Array.isArray(raw.history) ? raw.history.filter(isPocket) : [];
    if (history.length === 0) return;
    if (lastResetTime > 0 && raw.resetAt != null && resetTimeOf(raw) < lastResetTime) {
      log.info('[Ravoline] Ignoring remote state: older than local reset');
      return;
    }
    if (resetProtection !== null && state.history.length === 0) return;
    if (compareSaves(standingOf(raw), { resetAt: state.resetAt, revision, tour: state.tour }) <= 0) return;
    const newSpin = state.history.length === 0 || history[0] !== state.history[0];
    const capitalBefore = state.capitalCurrent;
    unsynced = false;
    applyState(raw);
    if (newSpin) state.lastCapital = capitalBefore;
    notify();
  }

  /** A new game that empties the history: stale copies from before it are ignored from now on. */
  function markReset(): void {
    lastResetTime = clock.now();
    storage.setItem(RESET_TIME_KEY, String(lastResetTime));
    if (resetProtection !== null) clock.clearTimeout(resetProtection);
    resetProtection = clock.setTimeout(() => {
      resetProtection = null;
      log.info('[Ravoline] Manual reset protection expired (30s)');
    }, RESET_PROTECTION_MS);
  }

  /** Saving is on: a restore found nothing, or the player started a game. */
  function open(): void {
    restored = true;
  }

  /**
   * The local copy becomes `uid`'s: a copy of another account is set aside under that account's uid (and
   * comes back when it signs in again), and `uid`'s own set-aside copy returns.
   */
  function claimLocalCopy(uid: string): void {
    flushLocal();
    const owner = storage.getItem(STATE_OWNER_KEY);
    if (owner === uid) return;
    try {
      for (const key of ACCOUNT_KEYS) {
        const text = storage.getItem(key);
        if (owner !== null && text !== null) storage.setItem(parkedKey(key, owner), text);
        const own = storage.getItem(parkedKey(key, uid));
        if (owner !== null) storage.removeItem(key);
        if (own !== null) {
          storage.setItem(key, own);
          storage.removeItem(parkedKey(key, uid));
        }
      }
      storage.setItem(STATE_OWNER_KEY, uid);
    } catch (error) {
      log.error('[SESSION] Erreur copie locale du compte:', error);
    }
    lastResetTime = readResetTime();
    unsynced = storage.getItem(STATE_UNSYNCED_KEY) !== null;
  }

  /** Stops every timer; the work of the account that was signed in ends here (its local copy is written). */
  function stop(): void {
    flushLocal();
    cancelCloudSave();
    if (retryTimer !== null) clock.clearTimeout(retryTimer);
    if (resetProtection !== null) clock.clearTimeout(resetProtection);
    retryTimer = resetProtection = null;
  }

  /** Another account takes over: nothing is saved until its game has been restored. */
  function startOver(): void {
    stop();
    generation += 1;
    restored = false;
    cloudRead = false;
    cloudBehind = false;
    retries = 0;
    revision = 0;
  }

  return {
    get restored() {
      return restored;
    },
    get resetProtected() {
      return resetProtection !== null;
    },
    record,
    persistState,
    flushLocal,
    saveToCloudNow,
    applyState,
    loadLocalState,
    loadCloudState,
    onRemoteState,
    markReset,
    open,
    claimLocalCopy,
    stop,
    startOver,
  };
}

