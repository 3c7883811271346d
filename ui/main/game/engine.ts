// What a feature contributes to the main screen's spin. `onNumber` (play.ts) runs the registered engines at
// each step of the spin, in registration order; every hook is optional. An engine keeps its own state, its
// own slice of the saved record and its own resets, so adding a feature is adding one engine (wiring.ts).

import type { SpinResult, SpinSnapshot } from './accounting';
import type { Method } from './methods';
import type { RawRecord } from './record';
import type { ScreenState } from './state';

/** Targets of the automatic targeting for the next spin, or a virtual (not staked) set. */
export interface AutoTargeting {
  targets: number[];
  virtualNumbers?: number[];
}

/** One spin as it goes through the steps. */
export interface Spin {
  /** The number that fell. */
  readonly n: number;
  readonly state: ScreenState;
  /** What each enabled method played, taken before n entered the history. */
  readonly snapshots: Map<Method, SpinSnapshot>;
  /** Union of the snapshots: every number that was in play. */
  readonly played: Set<number>;
  /** The newest number before n. */
  readonly previousLastSpun: number | null;
  /** Set by the targeting step (null when no engine targeted). */
  targeting: AutoTargeting | null;
  /** Set by the accounting step on a spin that is not paused. */
  result: SpinResult | null;
  /** The outcome the adaptive models learn from: the virtual set's when there is one, else any method's win. */
  hit: boolean;
  /** Asks the engines whether the classic progression must go back to x1 (the first reason given wins). */
  defensiveReason(targetCount: number): string | null;
}

/** Why an engine starts over: a new game, a cleared history, another account signed in. */
export type ResetReason = 'new-game' | 'clear' | 'account';

export interface SpinEngine {
  readonly name: string;
  /** Before n enters the history (the AI's signal learning). */
  beforeSpin?(spin: Spin): void;
  /** n is in the history: trackers, the native refresh, the session learning. */
  afterHistory?(spin: Spin): void;
  /** Automatic targeting for the next spin; the first engine that answers sets `spin.targeting`. */
  targets?(spin: Spin): AutoTargeting | null;
  /** A spin while play is paused: observation, the gap counters. */
  whilePaused?(spin: Spin): void;
  /** A spin that is played: stakes, returns, progression, capital and stops (sets `spin.result`). */
  account?(spin: Spin): void;
  /** After the accounting: the outcome update of the models, the follow methods. */
  afterOutcome?(spin: Spin): void;
  /** Whether the classic progression must drop back to x1, with the reason; null to keep going. */
  defensiveReason?(targetCount: number): string | null;
  /** After the spin was saved: generators (the AI every 10 numbers, SNIPER's manual mode). `busy` is still set. */
  afterSpin?(spin: Spin): void;
  /** A method was switched by the player (`automaticOff`: a fixed set or the AI came on). */
  methodToggled?(automaticOff: boolean): void;
  /** The history is another list (a spin, an undo, a restore, a clear), noticed when the screen is next told of a change. */
  historyChanged?(state: ScreenState): void;
  reset?(reason: ResetReason, state: ScreenState): void;
  /** The engine's slice of the saved record (its own keys, added after the game's). */
  record?(): RawRecord;
  /** A saved or remote record was applied to `state`; the engine reads back its slice. */
  restore?(raw: RawRecord, state: ScreenState): void;
  /** What the screen shows of the engine, under its name in the session's view. */
  view?(): unknown;
}
