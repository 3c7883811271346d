// The limits of the loss-management panel: their values, the values a game starts with and the ranges the
// panel holds them to. The game reads them (the stake plan's limits), the limits engine acts on them.

import { MONEY_MAX } from '../../money';
import { DEFAULT_CAPITAL, type GameRecord, MARTINGALE_MAX_CEILING, RECORD_DEFAULTS } from './record';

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

export interface LimitRange {
  label: string;
  min: number;
  max: number;
  /** Values are whole multiples of the step. */
  step: number;
}

export const LIMIT_RANGES: Readonly<Record<keyof LossLimits, LimitRange>> = {
  alertAfterLosses: { label: 'Alerte après pertes consécutives', min: 2, max: 10, step: 1 },
  autoPauseAfterLosses: { label: 'Pause auto après pertes', min: 3, max: 15, step: 1 },
  totalStakeLimit: { label: 'Limite de Mise Totale (€)', min: 0.1, max: MONEY_MAX, step: 0.01 },
  martingaleMax: { label: 'Martingale max', min: 2, max: MARTINGALE_MAX_CEILING, step: 1 },
  sessionLossMax: { label: 'Perte session max (€)', min: -MONEY_MAX, max: 0, step: 0.01 },
  observationSpins: { label: 'Spins à observer avant reprise', min: 5, max: 30, step: 1 },
};

/** French number text: "0,1", "−100 000". */
function frenchNumber(x: number): string {
  return x.toLocaleString('fr-FR', { maximumFractionDigits: 2 }).replace('-', '−');
}

/** The typed value when it is in range and on the step, else the sentence that says what the field takes. */
export function checkLimit(key: keyof LossLimits, value: number): { value: number } | { error: string } {
  const { label, min, max, step } = LIMIT_RANGES[key];
  const steps = value / step;
  if (Number.isFinite(value) && value >= min && value <= max && Math.abs(steps - Math.round(steps)) < 1e-9) {
    return { value: Number((Math.round(steps) * step).toFixed(2)) };
  }
  const what = step === 1 ? 'un nombre entier' : step === 0.01 ? 'un montant à deux décimales' : `un multiple de ${frenchNumber(step)}`;
  return { error: `${label} : ${what} de ${frenchNumber(min)} à ${frenchNumber(max)}` };
}

// "Miser seulement sur un avantage probable" (edgeStaking.ts applies it to the stake plan).
/** The levels the player chooses from, in percent. */
export const EDGE_LEVELS = [90, 95, 99] as const;
export type EdgeLevel = (typeof EDGE_LEVELS)[number];
/** The level the option starts at when it is switched on. */
export const DEFAULT_EDGE_LEVEL: EdgeLevel = 95;

export const isEdgeLevel = (value: unknown): value is EdgeLevel => (EDGE_LEVELS as readonly unknown[]).includes(value);
