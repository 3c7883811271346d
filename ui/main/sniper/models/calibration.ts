// Online logistic calibration of P(hit) from SNIPER's raw signal values, with forgetting and L2 shrinkage,
// and its running Brier score and log loss.

import { log } from '../../../log';

export const FEATURES = [
  'neighborsZ',
  'sectorZ',
  'momentumZ',
  'hotZoneZ',
  'hasRepeat',
  'signalCount',
  'dealerConsistency',
  'biasLevel',
  'streakWins',
  'streakLosses',
  'markovConf',
  'sigConf',
] as const;
export type Feature = (typeof FEATURES)[number];
export type CalibrationFeatures = Record<Feature, number>;

/** SNIPER's values as its run computed them (z values may be missing when a signal had no data). */
export interface RawSignals {
  neighborsZ?: number | null;
  sectorZ?: number | null;
  momentumZ?: number | null;
  hotZoneZ?: number | null;
  hasRepeat: boolean;
  signalCount: number;
  /** 0 to 100. */
  dealerConsistency: number;
  /** The native bias level ("STRONG", "Moderate", …) or null. */
  biasLevel: string | null;
  streakWins: number;
  streakLosses: number;
  /** 0 to 100. */
  markovConf: number;
  /** 0 to 100. */
  sigConf: number;
}

const START_BIAS = -1.85;
const RESET_BIAS = -0.5;
const LEARNING_RATE = 0.01;
const FORGETTING = 0.995;
const L2 = 0.001;
const KEPT_PAIRS = 200;

/** A value that is not a finite number counts as 0, so one bad input cannot poison the weights for good. */
const finite = (x: number | null | undefined) => (typeof x === 'number' && Number.isFinite(x) ? x : 0);

const BIAS_FEATURE: Record<string, number> = { STRONG: 1, MODERATE: 0.5 };

export function extractFeatures(raw: RawSignals): CalibrationFeatures {
  return {
    neighborsZ: finite(raw.neighborsZ) / 3,
    sectorZ: finite(raw.sectorZ) / 3,
    momentumZ: finite(raw.momentumZ) / 3,
    hotZoneZ: finite(raw.hotZoneZ) / 3,
    hasRepeat: raw.hasRepeat ? 1 : 0,
    signalCount: finite(raw.signalCount) / 4,
    dealerConsistency: finite(raw.dealerConsistency) / 100,
    biasLevel: BIAS_FEATURE[raw.biasLevel?.toUpperCase() ?? ''] ?? 0,
    streakWins: Math.min(finite(raw.streakWins), 5) / 5,
    streakLosses: -Math.min(finite(raw.streakLosses), 10) / 10,
    markovConf: finite(raw.markovConf) / 100,
    sigConf: finite(raw.sigConf) / 100,
  };
}

const logistic = (z: number) => 1 / (1 + Math.exp(-z));

const zeroWeights = (): CalibrationFeatures =>
  Object.fromEntries(FEATURES.map((f) => [f, 0])) as CalibrationFeatures;

export class CalibrationModel {
  weights = zeroWeights();
  bias = START_BIAS;
  updates = 0;
  brierSum = 0;
  brierCount = 0;
  logLossSum = 0;
  /** The newest 200 (predicted, actual) pairs, oldest first. */
  history: { predicted: number; actual: number }[] = [];

  predict(features: Readonly<Partial<CalibrationFeatures>>): number {
    let z = this.bias;
    for (const f of FEATURES) z += this.weights[f] * finite(features[f]);
    return logistic(z);
  }

  update(features: Readonly<Partial<CalibrationFeatures>>, hit: boolean): void {
    const y = hit ? 1 : 0;
    const p = this.predict(features);
    const e = p - y;
    for (const f of FEATURES) {
      const w = this.weights[f];
      this.weights[f] = w * FORGETTING - LEARNING_RATE * (e * finite(features[f]) + L2 * w);
    }
    this.bias = this.bias * FORGETTING - LEARNING_RATE * e;
    this.updates += 1;
    this.brierSum += e * e;
    this.brierCount += 1;
    if (p > 0 && p < 1) this.logLossSum += -(y * Math.log(p) + (1 - y) * Math.log(1 - p));
    this.history.push({ predicted: p, actual: y });
    if (this.history.length > KEPT_PAIRS) this.history.shift();
    if (this.updates % 50 === 0) {
      const logLoss = this.logLossSum / this.brierCount;
      log.info(`[CALIBRATION v11.0] Brier=${this.brierScore().toFixed(4)} LogLoss=${logLoss.toFixed(4)} (${this.updates} updates)`);
    }
  }

  /** Mean squared error of the predictions, 1 before any. */
  brierScore(): number {
    return this.brierCount === 0 ? 1 : this.brierSum / this.brierCount;
  }

  reset(): void {
    Object.assign(this, new CalibrationModel());
    this.bias = RESET_BIAS;
  }
}
