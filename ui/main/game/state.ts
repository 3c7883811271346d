// The main screen's game state and the values derived from it (its saved form is in record.ts).

import type { EdgeLevel } from './edgeStaking';
import { addMoney, sumMoney } from '../../money';
import { chipValueAt, effectivePayout } from './roulette';
import { type Observation, initialObservation } from './observation';
import type { BuiltinMethod } from './builtin';
import { type GapCounters, type PlayContext, initialMethods } from './methods';
import { DEFAULT_CAPITAL, type GameRecord, RECORD_DEFAULTS, savedHistoryLimit } from './record';

/** Limits of the loss-management panel; they live as long as the screen and start at these values. */
export interface LossLimits {
  alertAfterLosses: number;
  autoPauseAfterLosses: number;
  totalStakeLimit: number;
  martingaleMax: number;
  sessionLossMax: number;
  observationSpins: number;
}

/** The share of the starting capital "Limite de Mise Totale" starts at. */
export const TOTAL_STAKE_SHARE = 0.15;

/** 15 % of the starting capital, in whole tenths of a euro, at least 0,10 €. */
export function defaultTotalStakeLimit(capital: number): number {
  return Math.max(0.1, Math.floor(capital * TOTAL_STAKE_SHARE * 10) / 10);
}

/**
 * The limits a game starts with: the total stake follows the capital and "Perte session max" is the stop loss
 * (a default never tighter than the stop the player typed); the values the player typed stand.
 */
export function startingLimits(capital: number, stopLoss: number, typed: Partial<LossLimits> = {}): LossLimits {
  return {
    alertAfterLosses: 4,
    autoPauseAfterLosses: 4,
    totalStakeLimit: defaultTotalStakeLimit(capital),
    martingaleMax: 4,
    sessionLossMax: stopLoss,
    observationSpins: 10,
    ...typed,
  };
}

type Stops = Pick<GameRecord, 'capitalOrigin' | 'stopLoss'>;

/**
 * The limits of a game whose capital and stop loss change from `from` to `to` (a restored game): the money
 * limits still at their starting values for `from` take those for `to`; a value the player set stays.
 */
export function limitsFollowing(limits: LossLimits, from: Stops, to: Stops): LossLimits {
  const starting = (stops: Stops) => startingLimits(stops.capitalOrigin, stops.stopLoss);
  const before = starting(from);
  const after = starting(to);
  return {
    ...limits,
    totalStakeLimit: limits.totalStakeLimit === before.totalStakeLimit ? after.totalStakeLimit : limits.totalStakeLimit,
    sessionLossMax: limits.sessionLossMax === before.sessionLossMax ? after.sessionLossMax : limits.sessionLossMax,
  };
}

export const DEFAULT_LIMITS: LossLimits = startingLimits(DEFAULT_CAPITAL, RECORD_DEFAULTS.stopLoss);

/** The game as the screen holds it: the saved record and what lives only as long as the screen. */
export interface ScreenState extends GameRecord, PlayContext {
  bonusMultiplier: number;
  consecutiveLosses: number;
  consecutiveWins: number;
  /** Euros staked on losing spins since the last reset, for the aggressive progression. */
  accumulatedLoss: number;
  gapCounters: GapCounters;
  limits: LossLimits;
  /**
   * "Miser seulement sur un avantage probable": the level automatic staking is held to (edgeStaking.ts), null
   * while it is off. The loss-management engine keeps it in its slice of the saved game.
   */
  edgeLevel: EdgeLevel | null;
  observation: Observation;
  busy: boolean;
  refreshCounter: number;
  /** The start dialog is open: a restored state then leaves the capital and stop fields alone. */
  startDialogOpen: boolean;
}

/** A new screen's game; `featureMethods` are the built-in methods the feature engines bring. */
export function initialState(featureMethods: readonly BuiltinMethod[] = []): ScreenState {
  return {
    ...structuredClone(RECORD_DEFAULTS),
    lastCapital: DEFAULT_CAPITAL,
    methods: initialMethods(featureMethods),
    bonusMultiplier: 1,
    consecutiveLosses: 0,
    consecutiveWins: 0,
    accumulatedLoss: 0,
    gapCounters: {},
    limits: { ...DEFAULT_LIMITS },
    edgeLevel: null,
    observation: initialObservation(),
    busy: false,
    refreshCounter: 0,
    startDialogOpen: false,
  };
}

/** Numbers kept in the history. */
export const historyLimit = (state: ScreenState): number => savedHistoryLimit(state);

export function chipValue(state: Pick<ScreenState, 'chipIndex'>): number {
  return chipValueAt(state.chipIndex);
}

export function payout(state: ScreenState): number {
  return effectivePayout(state.rouletteType, state.bonusMultiplier);
}

export function totalStakeSpent(state: Pick<ScreenState, 'methods'>): number {
  return sumMoney(state.methods, (m) => m.stakeSpent);
}

/** Returns of all wins minus everything staked. */
export function profit(state: Pick<ScreenState, 'totalReturn' | 'methods'>): number {
  return addMoney(state.totalReturn, -totalStakeSpent(state));
}

export function enabledMethodNames(state: ScreenState): string[] {
  return state.methods.filter((m) => m.enabled).map((m) => m.name);
}
