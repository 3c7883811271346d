// Mirrors a signed-in player's play to the cloud: the game state (whole-document writes with
// graded size reductions), finished sessions, the per-session reset, and the batched profit
// entries, method statistics and spin records. Play never waits for the cloud: every failure is
// logged here or reported to the caller, and profit entries that cannot be sent are kept in page
// storage until a later batch succeeds. What goes into the game-state copy is the game's to say:
// its caller hands in the copies of its record.
import { log } from '../log';
import type { CloudService, DocumentData } from './service';
import { RECORD_SPIN_FUNCTION, pnlEntryId } from '../../firebase/functions/src/logic';

export const FLUSH_DELAY_MS = 5000;
/** Pending profit entries from which the wait is shortened. */
export const BACKLOG_ENTRY_COUNT = 3;
export const BACKLOG_DELAY_MS = 1000;
export const MIN_FLUSH_DELAY_MS = 500;
export const WRITE_ATTEMPTS = 3;
/** Wait before the second and before the third attempt. */
export const RETRY_WAITS_MS = [1000, 2000];
/** Bytes of JSON text (UTF-8) a game-state copy may take. */
export const STATE_SIZE_LIMIT = 900000;
/**
 * Profit entries kept through an outage. Every entry of a long game must still reach the cloud once it
 * is back (100, as once kept, lost the first half of a 200-spin outage); 5000 entries stay well inside
 * page storage and inside one summary document.
 */
export const KEPT_ENTRIES = 5000;
export const PENDING_PNL_KEY = 'quintar_pending_pnl';

/** The page-storage calls this module needs (window.localStorage has them). */
export interface PageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/** One spin's net result, in euros, waiting for the next batch of its account. */
export interface PnlEntry {
  uid: string;
  value: number;
  ts: number;
  /**
   * Given when the entry is queued and kept through storage and retries: its pnl_entries document id.
   * Absent on entries kept before ids existed (their time and value identify them).
   */
  id?: string;
}

/** What the sync reads of a method for its statistics; the game's method records have these fields. */
export interface SyncMethod {
  name: string;
  kind: string;
  enabled?: boolean;
  hits?: number;
  misses?: number;
  stakeSpent?: number;
}

export interface MethodUpdate {
  uid: string;
  methods: readonly SyncMethod[];
  spin: number;
  stats: Record<string, unknown>;
  ts: number;
}

export interface SpinRecord {
  uid: string;
  spinNumber: number;
  active: boolean;
  ts: number;
}

export type GameStateRecord = Record<string, unknown>;

/**
 * The copies of a saved game record the cloud may keep, from the fullest down: the sync tries smaller
 * ones while a copy is over the size limit.
 */
export interface StateCopies {
  /** The latest `spinLimit` spins and at most `methodLimit` enabled methods, with the record's other fields. */
  full(record: GameStateRecord, spinLimit: number, methodLimit?: number): DocumentData;
  /** The last resort but one; `originalSize` is the size in bytes of the smallest copy tried before it. */
  reduced(record: GameStateRecord, originalSize: number): DocumentData;
  /** What is kept when nothing else fits. */
  critical(record: GameStateRecord, originalSize: number): DocumentData;
}

export interface CloudSyncDeps {
  cloud: CloudService;
  /** Page storage, or null where there is none (then nothing is kept). */
  storage: PageStorage | null;
  copies: StateCopies;
}

export type CloudSync = ReturnType<typeof createCloudSync>;

function roundCents(euros: number): number {
  return Math.round(euros * 100) / 100;
}

function sumCents(values: number[]): number {
  return values.reduce((cents, value) => cents + Math.round(value * 100), 0) / 100;
}

function byteSize(record: DocumentData): number {
  return new TextEncoder().encode(JSON.stringify(record)).length;
}

function kb(bytes: number): number {
  return Math.round(bytes / 1024);
}

/** The smaller copies tried, in order, when the full copy is over the limit. */
const REDUCTIONS = [
  { spins: 30, methods: 20, tracked: 50, label: '30 spins, max 20 methods' },
  { spins: 20, methods: 10, tracked: 20, label: '20 spins, 10 methods' },
];

function errorText(error: unknown): string {
  const { code, message } = (error ?? {}) as { code?: unknown; message?: unknown };
  return String(code || message || error);
}

function isPermissionDenied(text: string): boolean {
  return ['permission-denied', '403', 'access', 'PERMISSION_DENIED'].some((mark) => text.includes(mark));
}

function isPnlEntry(value: unknown): value is PnlEntry {
  const entry = value as PnlEntry | null;
  return (
    typeof entry?.uid === 'string' &&
    typeof entry.value === 'number' &&
    typeof entry.ts === 'number' &&
    (entry.id === undefined || typeof entry.id === 'string')
  );
}

function entryKey(entry: PnlEntry): string {
  return `${entry.uid}|${pnlEntryId(entry)}`;
}

let entryCount = 0;

/** An id of its own for every queued entry: two spins of the same time and value never merge. */
function newEntryId(ts: number): string {
  entryCount += 1;
  return `${ts}_${entryCount}_${Math.random().toString(36).slice(2, 10)}`;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function createCloudSync({ cloud, storage, copies }: CloudSyncDeps) {
  let pendingPnl: PnlEntry[] = [];
  let pendingMethodUpdate: MethodUpdate | null = null;
  let pendingSpins: SpinRecord[] = [];
  let flushTimer: ReturnType<typeof setTimeout> | null = null;
  // 0 at first, so that a first backlog waits only the smallest delay.
  let lastFlushStart = 0;

  const stateDoc = (uid: string) => cloud.doc('users', uid, 'gameData', 'currentState');

  async function saveGameState(uid: string, state: GameStateRecord): Promise<void> {
    // Every write replaces the whole document: nothing of a larger earlier copy survives.
    const write = (record: DocumentData) => cloud.setDoc(stateDoc(uid), { ...record, updatedAt: cloud.serverTimestamp() });

    if (Object.keys(state ?? {}).length === 0) return write({ cleared: true });

    // The record's history is already cut to the player's limit: the full copy keeps all of it.
    const full = copies.full(state, Number.POSITIVE_INFINITY);
    let size = byteSize(full);
    if (size <= STATE_SIZE_LIMIT) return write(full);

    log.warn(`[Firestore] Document too large (${kb(size)}KB), reducing data...`);
    for (const reduction of REDUCTIONS) {
      const copy = copies.full(state, reduction.spins, reduction.methods);
      copy.trackedNumbers = (copy.trackedNumbers as unknown[]).slice(0, reduction.tracked);
      size = byteSize(copy);
      if (size <= STATE_SIZE_LIMIT) {
        log.info(`[Firestore] Reduced to ${kb(size)}KB (${reduction.label})`);
        return write(copy);
      }
    }

    const reduced = copies.reduced(state, size);
    const reducedSize = byteSize(reduced);
    log.warn(`[Firestore] Emergency reduction to ${kb(reducedSize)}KB (data was severely truncated)`);
    if (reducedSize <= STATE_SIZE_LIMIT) return write(reduced);

    log.error(`[Firestore] Cannot save state - even emergency state is too large (${kb(reducedSize)}KB)`);
    return write(copies.critical(state, size));
  }

  async function loadGameState(uid: string): Promise<DocumentData | null> {
    const snapshot = await cloud.getDoc(stateDoc(uid));
    return snapshot.exists ? snapshot.data : null;
  }

  function subscribeToGameState(uid: string, onState: (state: DocumentData | null) => void): () => void {
    return cloud.onDoc(
      stateDoc(uid),
      (snapshot) => onState(snapshot.exists ? snapshot.data : null),
      (error) => {
        log.error('[Firebase] Subscription error:', error.code, error.message);
        if (error.code === 'permission-denied') {
          log.warn('[Firebase] Permission denied - user may need to re-authenticate');
          onState(null);
        }
      },
    );
  }

  function subscribeToMethods(onList: (methods: DocumentData[]) => void): () => void {
    return cloud.onQuery(
      cloud.collection('methods'),
      (snapshot) => onList(snapshot.docs.map((doc) => ({ id: doc.id, ...doc.data }))),
      (error) => {
        log.error('[Firebase] Methods subscription error:', error.code, error.message);
        if (error.code === 'permission-denied') {
          log.warn('[Firebase] Permission denied for methods - continuing with local data');
        }
        onList([]);
      },
    );
  }

  /** One document a game (`gameId`): a game summarized again replaces its earlier summary. */
  async function saveSessionToHistory(uid: string, summary: Record<string, unknown>, gameId: string): Promise<void> {
    try {
      await cloud.setDoc(cloud.doc('users', uid, 'sessions', gameId), { ...summary, createdAt: cloud.serverTimestamp() });
      log.info('[Firebase] Session saved to history');
    } catch (error) {
      log.error('[Firebase] Error saving session:', error);
    }
  }

  async function resetSessionAndStats(uid: string): Promise<true> {
    try {
      const now = () => cloud.serverTimestamp();
      await cloud.setDoc(cloud.doc('users', uid, 'method_perso', 'currentSession'), {
        spins: [],
        stats: {
          hits: 0,
          misses: 0,
          currentGap: 0,
          maxGap: 0,
          winStreak: 0,
          lossStreak: 0,
          maxWinStreak: 0,
          maxLossStreak: 0,
        },
        tendance: { direction: 'neutral', strength: 0, lastUpdate: null },
        methods: {},
        resetAt: now(),
        updatedAt: now(),
      });
      await cloud.setDoc(cloud.doc('users', uid, 'stats', 'current'), {
        totalSpins: 0,
        totalHits: 0,
        totalMisses: 0,
        sessionProfit: 0,
        tendance: { hot: [], cold: [], neutral: true },
        methodsPerformance: {},
        resetAt: now(),
        updatedAt: now(),
      });
      log.info('[Ravoline] Session & stats reset for user:', uid);
      return true;
    } catch (error) {
      log.error('[Ravoline] Error resetting session:', error);
      throw error;
    }
  }

  // ---- Kept profit entries --------------------------------------------------------------

  function readKept(): { entries: PnlEntry[]; error?: unknown } {
    try {
      const text = storage?.getItem(PENDING_PNL_KEY);
      const parsed: unknown = text ? JSON.parse(text) : [];
      const entries = Array.isArray(parsed) ? parsed.filter(isPnlEntry) : [];
      return { entries };
    } catch (error) {
      return { entries: [], error };
    }
  }

  function loadPendingPnl(): PnlEntry[] {
    const { entries, error } = readKept();
    if (error !== undefined) log.error('[Firebase] Failed to load from localStorage:', error);
    if (entries.length > 0) log.info(`[Firebase] Loaded ${entries.length} pending PNL entries from localStorage`);
    return entries;
  }

  /** Adds entries after those already kept, each once, keeping the last KEPT_ENTRIES; the kept count. */
  function keep(entries: readonly PnlEntry[]): number {
    const kept = readKept().entries;
    const known = new Set(kept.map(entryKey));
    for (const entry of entries) {
      if (!known.has(entryKey(entry))) {
        known.add(entryKey(entry));
        kept.push(entry);
      }
    }
    const last = kept.slice(-KEPT_ENTRIES);
    storage!.setItem(PENDING_PNL_KEY, JSON.stringify(last));
    return last.length;
  }

  /** Keeps a failed batch's entries. */
  function savePendingPnl(entries: readonly PnlEntry[]): void {
    if (!storage) return;
    try {
      const total = keep(entries);
      log.info(`[Firebase] Saved ${entries.length} PNL entries to localStorage (total: ${total})`);
    } catch (error) {
      log.error('[Firebase] Failed to save to localStorage:', error);
    }
  }

  /** After a successful batch: drops the kept entries it carried, leaving any kept since. */
  function forgetKept(sent: readonly PnlEntry[]): void {
    if (!storage || sent.length === 0) return;
    const sentKeys = new Set(sent.map(entryKey));
    const rest = readKept().entries.filter((entry) => !sentKeys.has(entryKey(entry)));
    if (rest.length > 0) storage.setItem(PENDING_PNL_KEY, JSON.stringify(rest));
    else storage.removeItem(PENDING_PNL_KEY);
  }

  // ---- Queues and batched writes --------------------------------------------------------

  function queuePNLEntry(uid: string, value: number): void {
    try {
      if (!uid || !value) return;
      const ts = Date.now();
      const entry = { uid, value, ts, id: newEntryId(ts) };
      pendingPnl.push(entry);
      // Kept at once as well: an entry outlives the window closing before its batch is delivered.
      if (storage) keep([entry]);
      scheduleFlush(uid);
    } catch (error) {
      log.error('[Firebase] ⚠️ Erreur queuePNLEntry (ignorée, capital local prioritaire):', error);
    }
  }

  function queueMethodUpdate(uid: string, methods: readonly SyncMethod[], spin: number, stats: Record<string, unknown>): void {
    pendingMethodUpdate = { uid, methods, spin, stats, ts: Date.now() };
    scheduleFlush(uid);
  }

  /** Travels with the next flush of `uid`'s queue; arms no timer of its own. */
  function queueSpinRecord(record: { spinNumber: number; active: boolean }, uid: string): void {
    pendingSpins.push({ uid, spinNumber: record.spinNumber, active: record.active, ts: Date.now() });
  }

  function cancelTimer(): void {
    if (flushTimer !== null) clearTimeout(flushTimer);
    flushTimer = null;
  }

  /** (Re)arms the flush timer: every queued entry or update restarts the wait. */
  function scheduleFlush(uid: string): void {
    let delay = FLUSH_DELAY_MS;
    if (pendingPnl.length >= BACKLOG_ENTRY_COUNT) {
      delay = Math.min(BACKLOG_DELAY_MS, FLUSH_DELAY_MS - (Date.now() - lastFlushStart));
    }
    delay = Math.max(MIN_FLUSH_DELAY_MS, delay);
    cancelTimer();
    flushTimer = setTimeout(() => {
      flushTimer = null;
      void flushBatch(uid);
    }, delay);
  }

  function pnlSummaryFields(entries: PnlEntry[]): DocumentData {
    return {
      recentEntries: entries.map((entry) => ({ value: roundCents(entry.value), ts: entry.ts })),
      // The pnl_entries document id of each recent entry, in the same order.
      entryIds: entries.map(pnlEntryId),
      lastBatchTotal: sumCents(entries.map((entry) => entry.value)),
      lastBatchCount: entries.length,
      updatedAt: cloud.serverTimestamp(),
    };
  }

  function methodSessionFields(update: MethodUpdate): DocumentData {
    const methods: DocumentData = {};
    for (const method of update.methods) {
      const hits = method.hits || 0;
      const misses = method.misses || 0;
      methods[method.name] = {
        kind: method.kind,
        enabled: !!method.enabled,
        hits,
        misses,
        stakeSpent: roundCents(method.stakeSpent || 0),
        hitRate: hits + misses > 0 ? ((hits / (hits + misses)) * 100).toFixed(1) : 0,
      };
    }
    return { methods, stats: update.stats ?? {}, lastSpin: update.spin, updatedAt: cloud.serverTimestamp() };
  }

  async function flushBatch(uid: string): Promise<void> {
    if (!uid) return;
    let entries: PnlEntry[] = [];
    try {
      // Only this account's items leave: whatever was queued for another one waits for that account's flush.
      const own = <T extends { uid: string }>(item: T) => item.uid === uid;
      const kept = loadPendingPnl().filter(own);
      const keptKeys = new Set(kept.map(entryKey));
      entries = [...kept, ...pendingPnl.filter((entry) => own(entry) && !keptKeys.has(entryKey(entry)))];
      const methodUpdate = pendingMethodUpdate?.uid === uid ? pendingMethodUpdate : null;
      const spins = pendingSpins.filter(own);
      pendingPnl = pendingPnl.filter((entry) => !own(entry));
      if (methodUpdate) pendingMethodUpdate = null;
      pendingSpins = pendingSpins.filter((record) => !own(record));
      lastFlushStart = Date.now();
      if (entries.length === 0 && !methodUpdate && spins.length === 0) return;

      if (entries.length > 0) log.info(`[Firebase] Flushing batch: ${entries.length} PNL entries`);
      const summary = entries.length > 0 ? pnlSummaryFields(entries) : null;
      const methodSession = methodUpdate ? methodSessionFields(methodUpdate) : null;

      for (let attempt = 1; attempt <= WRITE_ATTEMPTS; attempt++) {
        const batch = cloud.batch();
        if (summary) batch.set(cloud.doc('users', uid, 'pnl_summary', 'current'), summary, { merge: true });
        if (methodSession) batch.set(cloud.doc('users', uid, 'method_perso', 'currentSession'), methodSession, { merge: true });
        try {
          await batch.commit();
        } catch (error) {
          const reason = errorText(error);
          log.error(`[Firebase] Batch write error (attempt ${attempt}/${WRITE_ATTEMPTS}):`, reason);
          if (isPermissionDenied(reason)) {
            log.warn('[Firebase] ⚠️ PERMISSION-DENIED détecté - Le calcul LOCAL du capital continue normalement');
            log.warn('[Firebase] Les données PNL sont sauvegardées localement et seront synchronisées plus tard');
            savePendingPnl(entries);
            return;
          }
          if (attempt < WRITE_ATTEMPTS) {
            const wait = RETRY_WAITS_MS[attempt - 1];
            log.info(`[Firebase] Retrying in ${wait}ms...`);
            await sleep(wait);
          }
          continue;
        }
        forgetKept(entries);
        const last = spins.at(-1);
        if (last) {
          cloud
            .call(RECORD_SPIN_FUNCTION, { spinNumber: last.spinNumber, active: last.active })
            .catch((error) => log.error('[Firebase] Spin record error:', error));
        }
        return;
      }
      log.error('[Firebase] All retry attempts failed, saving to localStorage');
      savePendingPnl(entries);
    } catch (error) {
      log.error('[Firebase] ⚠️ ERREUR GLOBALE FIREBASE (ignorée):', error);
      log.info('[Firebase] ✅ Le calcul LOCAL du capital continue normalement - Firebase non-bloquant');
      // The batch's profit entries are not lost to an unexpected fault either.
      savePendingPnl(entries);
    }
  }

  async function flushNow(uid: string): Promise<void> {
    cancelTimer();
    await flushBatch(uid);
  }

  return {
    saveGameState,
    loadGameState,
    subscribeToGameState,
    subscribeToMethods,
    saveSessionToHistory,
    resetSessionAndStats,
    queuePNLEntry,
    queueMethodUpdate,
    queueSpinRecord,
    flushNow,
    loadPendingPnl,
    savePendingPnl,
    scheduleFlush,
    flushBatch,
  };
}
