// Stand-ins for page storage, the clock, the cloud and the sign-in, for tests that drive whole games.

import type { Clock, PageStorage } from '../game/platform';
import type { SessionAuth, SessionCloud } from '../session/session';
import type { SignedInUser } from '../game/session';

export class MemoryStorage implements PageStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  json(key: string): any {
    const text = this.items.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}

/** A clock whose time moves only when the test advances it; timers fire in time order. */
export class FakeClock implements Clock {
  private time: number;
  private timers: { at: number; id: number; callback: () => void }[] = [];
  private nextId = 1;

  constructor(start = Date.UTC(2025, 0, 15, 12, 0, 0)) {
    this.time = start;
  }
  now() {
    return this.time;
  }
  setTimeout(callback: () => void, ms: number) {
    const id = this.nextId++;
    this.timers.push({ at: this.time + ms, id, callback });
    return id;
  }
  clearTimeout(handle: unknown) {
    this.timers = this.timers.filter((t) => t.id !== handle);
  }
  get pending() {
    return this.timers.length;
  }
  /** Moves time forward, firing every timer that falls due (and any they arm) in order. */
  async advance(ms: number) {
    const end = this.time + ms;
    for (;;) {
      await settle();
      const due = this.timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      this.timers = this.timers.filter((t) => t !== due);
      this.time = due.at;
      due.callback();
    }
    this.time = end;
    await settle();
  }
}

/** Every number held anywhere in a value (fields, arrays, maps, nested records). */
export function numbersIn(value: unknown, found: number[] = []): number[] {
  if (typeof value === 'number') found.push(value);
  else if (value instanceof Map) for (const v of value.values()) numbersIn(v, found);
  else if (value && typeof value === 'object') for (const v of Object.values(value)) numbersIn(v, found);
  return found;
}

/** Lets pending promise callbacks run. */
export async function settle() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

/** Records every call; the stored game state and the method list are set by the test. */
export class FakeCloud implements SessionCloud {
  calls: { op: string; args: unknown[] }[] = [];
  stored = new Map<string, Record<string, unknown>>();
  failLoad = false;
  failSave = false;
  stateListeners = new Map<string, (s: Record<string, unknown> | null) => void>();
  methodListener: ((m: Record<string, unknown>[]) => void) | null = null;
  pendingPnl: unknown[] = [];

  private record(op: string, ...args: unknown[]) {
    this.calls.push({ op, args: structuredClone(args) });
  }
  callsOf(op: string) {
    return this.calls.filter((c) => c.op === op).map((c) => c.args);
  }
  async saveGameState(uid: string, state: Record<string, unknown>) {
    this.record('saveGameState', uid, state);
    if (this.failSave) throw { code: 'unavailable', message: 'offline' };
    this.stored.set(uid, structuredClone(Object.keys(state).length === 0 ? { cleared: true } : state));
  }
  async loadGameState(uid: string) {
    this.record('loadGameState', uid);
    if (this.failLoad) throw { code: 'unavailable', message: 'offline' };
    return structuredClone(this.stored.get(uid) ?? null);
  }
  subscribeToGameState(uid: string, onState: (s: Record<string, unknown> | null) => void) {
    this.record('subscribeToGameState', uid);
    this.stateListeners.set(uid, onState);
    return () => this.stateListeners.delete(uid);
  }
  subscribeToMethods(onList: (m: Record<string, unknown>[]) => void) {
    this.methodListener = onList;
    return () => (this.methodListener = null);
  }
  async saveSessionToHistory(uid: string, summary: unknown, gameId: string) {
    this.record('saveSessionToHistory', uid, summary, gameId);
  }
  async resetSessionAndStats(uid: string) {
    this.record('resetSessionAndStats', uid);
    return true;
  }
  queuePNLEntry(uid: string, value: number) {
    this.record('queuePNLEntry', uid, value);
  }
  queueMethodUpdate(uid: string, methods: unknown, spin: number, stats: unknown) {
    this.record('queueMethodUpdate', uid, methods, spin, stats);
  }
  queueSpinRecord(record: unknown, uid: string) {
    this.record('queueSpinRecord', record, uid);
  }
  async flushNow(uid: string) {
    this.record('flushNow', uid);
  }
  loadPendingPnl() {
    return this.pendingPnl;
  }
}

/** A sign-in that already knows its account (or none), like a restored sign-in. */
export class FakeAuth implements SessionAuth {
  private listeners = new Set<(u: SignedInUser | null) => void>();
  constructor(public user: SignedInUser | null = { uid: 'player-1', email: 'joueur@example.com' }) {}
  onAuthChange(callback: (u: SignedInUser | null) => void) {
    this.listeners.add(callback);
    queueMicrotask(() => callback(this.user));
    return () => this.listeners.delete(callback);
  }
  async waitForAuth() {
    return this.user;
  }
  signIn(user: SignedInUser | null) {
    this.user = user;
    for (const l of this.listeners) l(user);
  }
}
