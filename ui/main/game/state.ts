// The main screen's game state and the values derived from it (its saved form is in record.ts).

import { addMoney, sumMoney } from '../../money';
import { chipValueAt, effectivePayout } from './roulette';
import { type Observation, initialObservation } from './observation';
import type { BuiltinMethod } from './builtin';
import { type GapCounters, type PlayContext, initialMethods } from './methods';
import { DEFAULT_CAPITAL, type GameRecord, RECORD_DEFAULTS } from './record';

/** Limits of the loss-management panel; they live as long as the screen and start at these values. */
export interface LossLimits {
  alertAfterLosses: number;
  autoPauseAfterLosses: number;
  totalStakeLimit: number;
  martingaleMax: number;
  sessionLossMax: number;
  observationSpins: number;
}

export const DEFAULT_LIMITS: LossLimits = {
  alertAfterLosses: 4,
  autoPauseAfterLosses: 4,
  totalStakeLimit: 2,
  martingaleMax: 4,
  sessionLossMax: -50,
  observationSpins: 10,
};

/** The game as the screen holds it: the saved record and what lives only as long as the screen. */
export interface ScreenState extends GameRecord, PlayContext {
  bonusMultiplier: number;
  consecutiveLosses: number;
  consecutiveWins: number;
  /** Euros staked on losing spins since the last reset, for the aggressive progression. */
  accumulatedLoss: number;
  gapCounters: GapCounters;
  limits: LossLimits;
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
    observation: initialObservation(),
    busy: false,
    refreshCounter: 0,
    startDialogOpen: false,
  };
}

/** Numbers kept in the history: the chosen limit, or 500 without one. */
export function historyLimit(state: ScreenState): number {
  return state.limitHistory ? state.maxHistorySize : 500;
}

export function chipValue(state: Pick<ScreenState, 'chipIndex'>): number {
  return chipValueAt(state.chipIndex);
}

export function payout(state: ScreenState): number {
  return effectivePayout(state.rouletteType, state.bonusMultiplier);
}

export function totalStakeSpent(state: ScreenState): number {
  return sumMoney(state.methods, (m) => m.stakeSpent);
}

/** Returns of all wins minus everything staked. */
export function profit(state: ScreenState): number {
  return addMoney(state.totalReturn, -totalStakeSpent(state));
}

export function enabledMethodNames(state: ScreenState): string[] {
  return state.methods.filter((m) => m.enabled).map((m) => m.name);
}
