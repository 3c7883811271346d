// What the screen and the features see of the session (session/ builds it): the view handed to its
// subscribers after every change, and the operations the components call.

import type { StakePlan } from './engine';
import type { LossLimits } from './lossLimits';
import type { Method } from './methods';
import type { MethodStats } from './methodStats';
import type { MartingaleType } from './record';
import type { ScreenState } from './state';

export interface SignedInUser {
  uid: string;
  email?: string | null;
}

/** A game kept on this machine by "Sauvegarder la session" (the "Historique" list). */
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

/** Why a game's summary goes to the cloud's session history. */
export type SummaryReason = 'app-close' | 'stop-gain' | 'stop-loss' | 'new-game' | 'clear' | 'sign-out';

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
