// What a feature contributes to the main screen's spin. `onNumber` (play.ts) takes each number through the
// steps of `SPIN_STEPS` in that order and runs, at each step, the engines registered for it (`SpinSteps`) in
// the order they are listed there. An engine keeps its own state, its own slice of the saved record, its own
// resets and what it stakes itself, so adding a feature is adding one engine (wiring.ts).

import type { BuiltinMethod } from './builtin';
import type { Method } from './methods';
import type { RawRecord } from './record';
import type { ScreenState } from './state';

/** Targets of the automatic targeting for the next spin, or a virtual (not staked) set. */
export interface AutoTargeting {
  targets: number[];
  virtualNumbers?: number[];
}

/** The numbers a method played on this spin, taken before the number entered the history. */
export interface SpinSnapshot {
  /** What it covered: its own numbers and the zero and repetition extras. */
  played: readonly number[];
  /** Its own numbers, without the extras. */
  base: number[];
}

export type StopReason = 'stop-gain' | 'stop-loss';

export interface SpinResult {
  stake: number;
  returned: number;
  /** Return minus stake, in euros rounded to cents. */
  net: number;
  won: boolean;
  stop: StopReason | null;
  /** A stop before the stop loss: the next plan's one chip a number would pass a loss limit. */
  stopHold?: StakeHold;
}

// ---- The stake plan --------------------------------------------------------------------------------------

/** Chips on one number. */
export interface Bet {
  n: number;
  chips: number;
}

/** What one enabled method stakes on a spin, and who stakes it. */
export interface StakeContribution {
  method: Method;
  /** The engine that stakes it itself, or null for a method the game stakes by its progression. */
  source: string | null;
  /** Chips per number, in the order the numbers are played. */
  bets: readonly Bet[];
  /**
   * The game stakes it: its chips are the stake level on each number it covers, and its outcome moves the
   * progression, the runs of wins and losses and the models. A method an engine stakes itself leaves them all
   * alone.
   */
  progression: boolean;
}

/** The money limits (stakeLimits.ts), and "Miser seulement sur un avantage probable" (edgeStaking.ts). */
export type StakeLimit = 'total' | 'balance' | 'stop-loss' | 'session-loss' | 'edge';

/** Why a plan is not staked: the limit that held it and the sentence the screen shows. */
export interface StakeHold {
  limit: StakeLimit;
  text: string;
}

/**
 * The stake of a spin, method by method in the order of the method list, as the money limits let it be
 * staked (stakeLimits.ts). A plan a limit held has no contribution: its spin is observed.
 */
export interface StakePlan {
  readonly contributions: readonly StakeContribution[];
  readonly held?: StakeHold;
}

/** How one staked method came out of the spin that was accounted. */
export interface StakeOutcome {
  n: number;
  stake: number;
  returned: number;
  /** Some of its chips were on n. */
  won: boolean;
}

/** Methods an engine stakes itself, with its own chips (Suiveuse Pro's tracked numbers). */
export interface OwnStake {
  /** Whether this engine stakes `method`. */
  owns(method: Method): boolean;
  /** What `method` stakes on the next spin, from the state as it stands. */
  bets(method: Method, state: ScreenState): Bet[];
  /** The spin was accounted: the engine's own bookkeeping of its method's outcome (a winner leaves its list). */
  settle?(method: Method, outcome: StakeOutcome, state: ScreenState): void;
}

/** Who stakes each method, and the plans built from it (stake.ts). */
export interface Staking {
  /** The engine that stakes `method` itself; null when the game stakes it by its progression. */
  ownerOf(method: Method): SpinEngine | null;
  /**
   * The stake of every enabled method. With `snapshots` (the accounting of a spin), a method the game stakes
   * plays the numbers it covered when the spin began, and a method without a snapshot stakes nothing.
   */
  plan(state: ScreenState, snapshots?: ReadonlyMap<Method, SpinSnapshot>): StakePlan;
}

// ---- The spin ---------------------------------------------------------------------------------------------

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
  readonly staking: Staking;
  /** Set by the targeting step (null when no engine targeted). */
  targeting: AutoTargeting | null;
  /** What each method stakes on the spin, within the limits, built before the spin moves anything. */
  readonly stake: StakePlan;
  /** Set by the accounting step on a spin that is not paused. */
  result: SpinResult | null;
  /** The outcome the adaptive models learn from: the virtual set's when there is one, else any method's win. */
  hit: boolean;
  /** Asks the engines whether the classic progression must go back to x1 (the first reason given wins). */
  defensiveReason(targetCount: number): string | null;
}

/** The steps of a spin, in the order `onNumber` runs them. */
export const SPIN_STEPS = ['beforeSpin', 'afterHistory', 'targets', 'whilePaused', 'account', 'afterOutcome', 'afterSpin'] as const;
export type SpinStep = (typeof SPIN_STEPS)[number];

/** Why an engine starts over: a new game, a cleared history, another account signed in. */
export type ResetReason = 'new-game' | 'clear' | 'account';

export interface SpinEngine {
  readonly name: string;
  // The steps, each run only for the engines registered for it (`SpinSteps`).
  /** Before n enters the history (the undo's snapshot, the AI's signal learning). */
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
  /** After the spin was saved: generators (the AI every 10 numbers, SNIPER's manual mode). `busy` is still set. */
  afterSpin?(spin: Spin): void;

  // Asked outside the steps, of every registered engine.
  /** The methods the engine stakes itself. */
  readonly stake?: OwnStake;
  /**
   * Whether the engine picks `method`'s numbers for every spin by itself now (SNIPER's AUTO-BET, "IA Auto"):
   * the stake the plan holds to a probable edge when the player asks for it.
   */
  autoPicks?(method: Method): boolean;
  /** Built-in methods the engine brings to the method list (listed after the two generated sets). */
  readonly methods?: readonly BuiltinMethod[];
  /** Whether the classic progression must drop back to x1, with the reason; null to keep going. */
  defensiveReason?(targetCount: number): string | null;
  /**
   * A method was switched by the player (`automaticOff`: a fixed set or the AI came on); answers what the engine
   * turned off because of it, as the player is told ("AUTO-BET de SNIPER passé en MANUAL"), or null.
   */
  methodToggled?(automaticOff: boolean): string | null;
  /** The history is another list (a spin, an undo, a restore, a clear), noticed when the screen is next told of a change. */
  historyChanged?(state: ScreenState): void;
  reset?(reason: ResetReason, state: ScreenState): void;
  /** The engine's slice of the saved record (its own keys, added after the game's). */
  record?(): RawRecord;
  /** A saved or remote record was applied to `state`; the engine reads back its slice. */
  restore?(raw: RawRecord, state: ScreenState): void;
  /**
   * Before a spin, for the full undo: keeps what the spin may change of the engine's own game state and answers
   * what puts it back.
   */
  undoPoint?(): () => void;
}

/** The engines of a game, listed under every step they join in the order they run there. */
export type SpinSteps = { readonly [S in SpinStep]?: readonly SpinEngine[] };

/**
 * Every engine of `steps`, once, in the order it is first met going through the steps, then those that join no
 * step (`alongside`: they stake, or keep a slice of the record, outside the steps). Throws when an engine has a
 * step's hook without being listed under that step, or is listed under a step without its hook: either would
 * leave a hook silently unrun.
 */
export function enginesOf(steps: SpinSteps, alongside: readonly SpinEngine[] = []): SpinEngine[] {
  const engines: SpinEngine[] = [];
  for (const step of SPIN_STEPS) {
    for (const engine of steps[step] ?? []) {
      if (!engine[step]) throw new Error(`engine ${engine.name} is listed under ${step} without that hook`);
      if (!engines.includes(engine)) engines.push(engine);
    }
  }
  for (const engine of alongside) if (!engines.includes(engine)) engines.push(engine);
  for (const engine of engines) {
    for (const step of SPIN_STEPS) {
      if (engine[step] && !steps[step]?.includes(engine)) throw new Error(`engine ${engine.name} has a ${step} hook but is not listed under it`);
    }
  }
  return engines;
}
