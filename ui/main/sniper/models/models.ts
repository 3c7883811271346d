// The eight adaptive models of the main screen, the outcome update that teaches them at the end of each
// played spin, their resets, and the defensive test the money rules and SNIPER ask of them. SNIPER reads the
// models to weigh its signals and writes what its last run found into `sniper` for the next outcome update.

import { log } from '../../../log';
import { signedDistance } from '../../../wheel';
import type { SpinEngine } from '../../game/engine';
import { type CalibrationFeatures, CalibrationModel } from './calibration';
import { type Category, CategoryArms } from './categoryArms';
import { CategoryMalus } from './categoryMalus';
import { ChangeDetector } from './changeDetector';
import { DrawdownGuard } from './drawdownGuard';
import { HitRateModel } from './hitRate';
import type { RandomSource } from '../../game/platform';
import { SequentialTest } from './sequentialTest';
import { SignalValidator } from './signalValidator';

/** What SNIPER's latest run leaves for the outcome update (all empty until SNIPER runs). */
export interface SniperRun {
  /** The run's scoring category: its arm and its malus learn from the outcome. */
  category: Category | null;
  /** The run's calibration features: the calibration model learns from the outcome. */
  features: CalibrationFeatures | null;
  /** The dominant mode ("repeat", "sector", …): the validator judges it. */
  dominantMode: string | null;
  /** `sniperConfidence`, percent. */
  confidence: number;
  /** The run's active signals ("repeat", "sector", …), judged too when the run left targets. */
  activeSignals: readonly string[];
  /** The run left targets (`lastPredictions` is not empty). */
  hasPredictions: boolean;
}

export const noSniperRun = (): SniperRun => ({
  category: null,
  features: null,
  dominantMode: null,
  confidence: 0,
  activeSignals: [],
  hasPredictions: false,
});

export interface Models {
  readonly hitRate: HitRateModel;
  readonly sequentialTest: SequentialTest;
  readonly changeDetector: ChangeDetector;
  readonly arms: CategoryArms;
  readonly calibration: CalibrationModel;
  readonly validator: SignalValidator;
  readonly drawdown: DrawdownGuard;
  readonly malus: CategoryMalus;
  /** Written by SNIPER after each run. */
  sniper: SniperRun;
}

/** `random` feeds the Thompson sampling (uniform draws in [0, 1)). */
export function createModels(random: RandomSource = Math.random): Models {
  return {
    hitRate: new HitRateModel(),
    sequentialTest: new SequentialTest(),
    changeDetector: new ChangeDetector(),
    arms: new CategoryArms(random),
    calibration: new CalibrationModel(),
    validator: new SignalValidator(),
    drawdown: new DrawdownGuard(),
    malus: new CategoryMalus(),
    sniper: noSniperRun(),
  };
}

/** One played spin, as the models learn from it. */
export interface Outcome {
  hit: boolean;
  /** How many numbers the outcome was judged on. */
  inPlay: number;
  /** Signed wheel distance from the previous number to the new one; null for the first number. */
  distance: number | null;
  capital: number;
  tour: number;
}

/** Steps 2 to 8 of the outcome update, in their order (the engine decides step 1; step 9 is the outcome runs). */
export function updateOutcome(models: Models, { hit, inPlay, distance, capital, tour }: Outcome): void {
  const { hitRate, sequentialTest, changeDetector, arms, calibration, validator, drawdown, malus, sniper } = models;
  hitRate.setCoverage(inPlay);
  hitRate.update(hit);

  if (sniper.category) arms.update(sniper.category, hit);
  if (sniper.features) calibration.update(sniper.features, hit);

  sequentialTest.add(hit, inPlay);

  if (distance !== null) {
    changeDetector.add(distance);
    if (changeDetector.changeDetected()) {
      log.info(`[CUSUM v11.0] DEALER CHANGE DETECTED at spin ${tour}! Resetting...`);
      changeDetector.reset();
      hitRate.softReset(0.5);
      arms.softReset();
      sequentialTest.reset();
    }
  }

  drawdown.update(capital);

  if (sniper.dominantMode && sniper.confidence > 0) {
    const q = sniper.confidence / 100;
    validator.update(sniper.dominantMode, q, hit);
    if (sniper.hasPredictions) for (const signal of sniper.activeSignals) validator.update(signal, q, hit);
  }

  if (sniper.category) malus.outcome(sniper.category, hit, sniper.confidence);
}

/** Each reset runs even when another failed. */
function resetEach(steps: [string, () => void][]): void {
  for (const [name, step] of steps) {
    try {
      step();
    } catch (error) {
      log.error('[NEW SESSION] Erreur reset', name, error);
    }
  }
}

function sessionResets(models: Models, capital: number): [string, () => void][] {
  return [
    ['changeDetector', () => models.changeDetector.fullReset()],
    ['sequentialTest', () => models.sequentialTest.reset()],
    ['arms', () => models.arms.reset()],
    ['calibration', () => models.calibration.reset()],
    ['validator', () => models.validator.reset()],
    ['hitRate', () => models.hitRate.reset()],
    ['drawdown', () => models.drawdown.reset(capital)],
    ['sniper', () => (models.sniper = { ...models.sniper, features: null, activeSignals: [] })],
  ];
}

/**
 * SNIPER's "Nouvelle session": every model but the malus starts over, the drawdown guard from `capital`;
 * the active signals and features of the last run are forgotten. (A new game does this itself.)
 */
export function resetSniperSession(models: Models, capital: number): void {
  resetEach(sessionResets(models, capital));
}

/** A new game: every model starts over, the malus too, the drawdown guard from the new starting capital. */
export function resetForNewGame(models: Models, capitalOrigin: number): void {
  resetEach([...sessionResets(models, capitalOrigin), ['malus', () => models.malus.reset()]]);
}

export type DefensiveReason = 'STRONG RANDOM' | 'LOW CONF';

export interface DefensiveVerdict {
  reason: DefensiveReason;
  logLR: number;
  lowerBound: number;
  /** The fair hit rate of the targets: count / 37. */
  fairRate: number;
}

/**
 * Whether the numbers in play look no better than chance, so that the stake should drop back to one chip:
 * the sequential test leans towards chance and the hit rate's 90 % lower bound is well under the fair rate,
 * or under it while SNIPER's confidence is low.
 */
export function defensiveTest(models: Models, targetCount: number, confidence: number): DefensiveVerdict | null {
  const { logLR } = models.sequentialTest;
  if (!(logLR < 0)) return null;
  const lowerBound = models.hitRate.lowerBound90();
  const fairRate = targetCount / 37;
  if (lowerBound < 0.8 * fairRate) return { reason: 'STRONG RANDOM', logLR, lowerBound, fairRate };
  if (lowerBound < fairRate && confidence < 25) return { reason: 'LOW CONF', logLR, lowerBound, fairRate };
  return null;
}

export function describeVerdict({ reason, logLR, lowerBound, fairRate }: DefensiveVerdict): string {
  return `${reason}: logLR=${logLR.toFixed(3)} LB=${(lowerBound * 100).toFixed(1)}% r=${(fairRate * 100).toFixed(1)}%`;
}

/**
 * The outcome update (step 9 of the spin, after the accounting and before the outcome runs), the defensive
 * test of the classic progression, the resets and the drawdown guard's restore rule.
 */
export function adaptiveEngine(models: Models): SpinEngine {
  return {
    name: 'adaptive-models',
    afterOutcome({ state, n, played, targeting, hit, staking }) {
      const virtual = targeting?.virtualNumbers;
      if (!virtual) {
        const enabled = state.methods.filter((m) => m.enabled);
        if (enabled.length === 0 || enabled.every((m) => staking.ownerOf(m))) return;
      } else {
        log.debug(() => `[GHOST VIRTUAL] Spin ${n} | Virtual nums: ${virtual.join(',')} | ${hit ? 'HIT ✅' : 'MISS ❌'} | Bayesian mis à jour`);
      }
      // The outcome was judged on the numbers in play before n fell (or on the virtual set).
      const inPlay = virtual ? virtual.length : played.size;
      if (inPlay === 0) return;
      const previous = state.history[1];
      updateOutcome(models, {
        hit,
        inPlay,
        distance: previous === undefined ? null : signedDistance(previous, n),
        capital: state.capitalCurrent,
        tour: state.tour,
      });
    },
    defensiveReason(targetCount) {
      const verdict = defensiveTest(models, targetCount, models.sniper.confidence);
      return verdict && describeVerdict(verdict);
    },
    reset(reason, state) {
      if (reason === 'clear') {
        // The malus goes with the session learning.
        models.malus.reset();
        return;
      }
      resetForNewGame(models, reason === 'new-game' ? state.capitalOrigin : 0);
      if (reason === 'account') models.sniper = noSniperRun();
    },
    restore(_raw, state) {
      const capital = state.capitalCurrent;
      const { drawdown } = models;
      if (drawdown.peak === 0 || Math.abs(drawdown.peak - capital) > 0.3 * capital) drawdown.reset(capital);
    },
  };
}
