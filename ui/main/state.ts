// The main screen's game state, its defaults, the values derived from it and its saved form.

import { addMoney, chipValueAt, effectivePayout } from './money';
import { type Observation, initialObservation } from './observation';
import { type GapCounters, type Method, type PlayContext, type TrackedNumber, initialMethods, methodNumbers, savedMethod } from './methods';

export type MartingaleType = 'classic' | 'aggressive';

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

export interface ScreenState extends PlayContext {
  /** Winning numbers, newest first. */
  history: number[];
  tour: number;
  totalReturn: number;
  paused: boolean;
  capitalOrigin: number;
  capitalCurrent: number;
  capitalMax: number;
  capitalMin: number;
  stopGain: number;
  stopLoss: number;
  martingaleLevel: number;
  chipIndex: number;
  rouletteType: string;
  bonusMultiplier: number;
  currentSessionProfit: number;
  lastCapital: number;
  lastReturn: number;
  lastBet: number;
  methods: Method[];
  suiveuseTours: number;
  suiveuseMaxChips: number;
  suiveuseKeepWinners: boolean;
  limitHistory: boolean;
  maxHistorySize: number;
  martingaleType: MartingaleType;
  consecutiveLosses: number;
  consecutiveWins: number;
  /** Euros staked on losing spins since the last reset, for the aggressive progression. */
  accumulatedLoss: number;
  gapCounters: GapCounters;
  limits: LossLimits;
  observation: Observation;
  busy: boolean;
  refreshCounter: number;
  /** ISO time at which the current game was started, carried by every save (null before any new game). */
  resetAt: string | null;
  /** The start dialog is open: a restored state then leaves the capital and stop fields alone. */
  startDialogOpen: boolean;
}

export const DEFAULT_CAPITAL = 300;

export function initialState(): ScreenState {
  return {
    history: [],
    tour: 0,
    totalReturn: 0,
    paused: false,
    lastSpun: null,
    capitalOrigin: DEFAULT_CAPITAL,
    capitalCurrent: DEFAULT_CAPITAL,
    capitalMax: DEFAULT_CAPITAL,
    capitalMin: DEFAULT_CAPITAL,
    stopGain: 10,
    stopLoss: -100,
    martingaleLevel: 1,
    chipIndex: 0,
    rouletteType: 'classic',
    bonusMultiplier: 1,
    currentSessionProfit: 0,
    lastCapital: DEFAULT_CAPITAL,
    lastReturn: 0,
    lastBet: 0,
    methods: initialMethods(),
    trackedNumbers: [],
    suiveuseTours: 5,
    suiveuseMaxChips: 10,
    suiveuseKeepWinners: false,
    playZero: true,
    playRepetition: true,
    limitHistory: true,
    maxHistorySize: 50,
    martingaleType: 'classic',
    consecutiveLosses: 0,
    consecutiveWins: 0,
    accumulatedLoss: 0,
    gapCounters: {},
    limits: { ...DEFAULT_LIMITS },
    observation: initialObservation(),
    busy: false,
    refreshCounter: 0,
    resetAt: null,
    startDialogOpen: false,
  };
}

/** Numbers kept in the history: the chosen limit, or 500 without one. */
export function historyLimit(state: ScreenState): number {
  return state.limitHistory ? state.maxHistorySize : 500;
}

/** Numbers a saved state keeps: never more than 50. */
export function savedHistoryLimit(state: Pick<ScreenState, 'maxHistorySize'>): number {
  return Math.min(50, state.maxHistorySize);
}

export function chipValue(state: ScreenState): number {
  return chipValueAt(state.chipIndex);
}

export function payout(state: ScreenState): number {
  return effectivePayout(state.rouletteType, state.bonusMultiplier);
}

/** Chips staked on each number 0 to 36 by the enabled methods. */
export function chipsPerNumber(state: ScreenState): number[] {
  const chips = new Array<number>(37).fill(0);
  for (const method of state.methods) {
    if (!method.enabled) continue;
    if (method.kind === 'suiveusePro') {
      for (const t of state.trackedNumbers) chips[t.n] += t.chips;
    } else {
      for (const n of methodNumbers(method, state)) chips[n] += state.martingaleLevel;
    }
  }
  return chips;
}

/** Euros staked on the next spin by all enabled methods. */
export function stakePerSpin(state: ScreenState): number {
  const chip = chipValue(state);
  const stakes = state.methods
    .filter((m) => m.enabled)
    .map((m) =>
      m.kind === 'suiveusePro'
        ? state.trackedNumbers.reduce((sum, t) => sum + t.chips, 0) * chip
        : methodNumbers(m, state).length * chip * state.martingaleLevel,
    );
  return addMoney(...stakes);
}

export function totalStakeSpent(state: ScreenState): number {
  return addMoney(...state.methods.map((m) => m.stakeSpent));
}

/** Returns of all wins minus everything staked. */
export function profit(state: ScreenState): number {
  return addMoney(state.totalReturn, -totalStakeSpent(state));
}

export function enabledMethodNames(state: ScreenState): string[] {
  return state.methods.filter((m) => m.enabled).map((m) => m.name);
}

/** The saved record, keys in their stored order. */
export function gameStateRecord(state: ScreenState): Record<string, unknown> {
  return {
    history: state.history.slice(0, savedHistoryLimit(state)),
    tour: state.tour,
    totalReturn: state.totalReturn,
    paused: state.paused,
    lastSpun: state.lastSpun,
    capitalOrigin: state.capitalOrigin,
    capitalCurrent: state.capitalCurrent,
    capitalMax: state.capitalMax,
    capitalMin: state.capitalMin,
    stopGain: state.stopGain,
    stopLoss: state.stopLoss,
    martingaleLevel: state.martingaleLevel,
    chipIndex: state.chipIndex,
    rouletteType: state.rouletteType,
    currentSessionProfit: state.currentSessionProfit,
    lastCapital: state.lastCapital,
    lastReturn: state.lastReturn,
    lastBet: state.lastBet,
    methods: state.methods.map(savedMethod),
    trackedNumbers: state.trackedNumbers.map((t: TrackedNumber) => ({ n: t.n, chips: t.chips, tour: t.tour })),
    suiveuseTours: state.suiveuseTours,
    suiveuseMaxChips: state.suiveuseMaxChips,
    suiveuseKeepWinners: state.suiveuseKeepWinners,
    playZero: state.playZero,
    playRepetition: state.playRepetition,
    limitHistory: state.limitHistory,
    maxHistorySize: state.maxHistorySize,
    martingaleType: state.martingaleType,
    // A save made after a new game must not look older than that game's reset.
    ...(state.resetAt !== null ? { resetAt: state.resetAt } : {}),
  };
}
