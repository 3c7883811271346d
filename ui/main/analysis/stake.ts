// How good the covered numbers look (the "CONFIANCE" card) and how many chips per number would win back
// the session's loss on the next hit (the stake suggestion).

import { addMoney } from '../../money';

export interface CoverageInput {
  covered: ReadonlySet<number>;
  hot: readonly number[];
  dormant: readonly number[];
  /** Numbers whose gap passed their longest seen gap. */
  gapAlerts: readonly number[];
}

/** 0 to 1: half for covering anything, the rest for covered numbers that are hot, dormant or overdue. */
export function coverageQuality({ covered, hot, dormant, gapAlerts }: CoverageInput): number {
  if (covered.size === 0) return 0;
  const share = (list: readonly number[]) => list.filter((n) => covered.has(n)).length / covered.size;
  return Math.min(1, 0.5 + 0.2 * share(hot) + 0.15 * share(dormant) + 0.15 * share(gapAlerts));
}

export interface RecoveryInput {
  /** Everything staked minus everything returned (negative or 0 when the session is not losing). */
  loss: number;
  coveredCount: number;
  /** The variant's straight-up payout. */
  basePayout: number;
  chipValue: number;
  /** The coverage quality, 0 to 1. */
  quality: number;
  /** Spins since the Ravoline AI method last hit. */
  aiGap: number;
}

/** 37 × 1.5: an AI gap beyond it raises the stake. */
const LONG_AI_GAP = 55.5;
export const MAX_MULTIPLIER = 100;

/** Chips per covered number: enough to win back the loss with a 10 % margin, tuned by quality and the AI's gap. */
export function recoveryMultiplier({ loss, coveredCount, basePayout, chipValue, quality, aiGap }: RecoveryInput): number {
  let recovery = 1;
  const net = basePayout - coveredCount;
  if (loss > 0 && coveredCount > 0 && net > 0) recovery = Math.ceil((loss * 1.1) / (net * chipValue));
  const qualityFactor = quality >= 0.8 ? 1.2 : quality >= 0.6 ? 1 : 0.8;
  const gapFactor = aiGap > LONG_AI_GAP ? 1.3 : 1;
  return Math.max(1, Math.min(MAX_MULTIPLIER, Math.round(recovery * qualityFactor * gapFactor)));
}

/** The stake of the suggestion: the chip times the covered count times the multiplier, in whole cents. */
export function suggestedStake(chipValue: number, coveredCount: number, multiplier: number): number {
  return addMoney(chipValue * coveredCount * multiplier);
}
