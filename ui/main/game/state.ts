// The main screen's game state and the values derived from it (its saved form is in record.ts).

import { addMoney, sumMoney } from '../../money';
import { chipValueAt, effectivePayout } from './roulette';
import { type Observation, initialObservation } from './observation';
import type { BuiltinMethod } from './builtin';
import { type GapCounters, type PlayContext, initialMethods } from './methods';
import { DEFAULT_LIMITS, type EdgeLevel, type LossLimits } from './lossLimits';
import { DEFAULT_CAPITAL, type GameRecord, RECORD_DEFAULTS, savedHistoryLimit } from './record';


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
