// SNIPER's run: after a number it judges the previous targets, reads the short-horizon signals, weighs them
// with the category arms, scores all 37 numbers from the signals, the trackers and the cached native answers,
// and keeps the best as the targets for the next spin, with a confidence in percent. Everything it reads is
// already in memory (trackers, the native cache, the adaptive models): a run never waits for anything.

import { log } from '../../log';
import type { FullBiasAnalysis } from '../../native';
import { POCKETS, pocketAt, wheelPosition } from '../../wheel';
import { type CalibrationFeatures, extractFeatures } from './models/calibration';
import type { Category } from './models/categoryArms';
import type { HitRateModel } from './models/hitRate';
import type { Models } from './models/models';
import type { NativeCacheView } from '../predictors/nativeCache';
import { isPocket } from '../game/record';
import { SignatureTracker, type Trackers } from '../predictors/trackers';
import {
  type Cluster,
  SECTORS,
  clusterSignal,
  countPosition,
  hotZones,
  momentumSignal,
  neighboursSignal,
  positionDistance,
  repeatSignal,
  sectorSignal,
} from './signals';
import { type HeatLock, type SniperState, evaluate } from './state';

/** The targets before three numbers are known: zero and its neighbours. */
export const OPENING_TARGETS: readonly number[] = [0, 32, 15, 19, 4, 21, 26];
export const OPENING_CONFIDENCE = 40;

/**
 * How the target count is chosen: "auto" by the growth of the stake, "fixe" by the count button (5, 6 or 7),
 * "bouclier" (🛡️) plays at most 5 numbers and only once the sequential test has found an edge.
 */
export type SniperMode = 'auto' | 'fixe' | 'bouclier';
export const SNIPER_MODES: readonly SniperMode[] = ['auto', 'fixe', 'bouclier'];
/** The count the player's count button cycles through. */
export const FIXED_COUNTS = [5, 6, 7] as const;
/** The most numbers a cautious run plays: the 🛡️ mode, or a capital under 30 % of the starting one. */
export const CAUTIOUS_COUNT = 5;
const CRITICAL_CAPITAL_SHARE = 0.3;

/** What a run reads besides SNIPER's own state. */
export interface SniperSources {
  trackers: Trackers;
  cache: NativeCacheView;
  models: Models;
}

export interface RunContext {
  history: readonly number[];
  tour: number;
  /** Serial of the newest number: what a run learns from a number, it learns once. */
  spinId: number;
  paused: boolean;
  capitalCurrent: number;
  capitalOrigin: number;
  mode: SniperMode;
  /** The count button's 5, 6 or 7. */
  fixedCount: number;
  now: number;
  saveMemory(): void;
}

export interface SniperRun {
  targets: number[];
  confidence: number;
  dominantMode: string;
  signalCount: number;
  activeSignals: string[];
  category: Category | null;
  features: CalibrationFeatures | null;
  hasEdge: boolean;
  /** The winning targets to lock for the next spin, when the judged run won. */
  heatLock: HeatLock | null;
}

// ---- The target count ----------------------------------------------------------------------------------

export interface OptimalCount {
  n: number;
  /** The hit rate expected for n numbers. */
  p: number;
  growth: number;
  hasEdge: boolean;
}

const MAX_TARGETS = 12;

/**
 * The count of numbers (3 to 12) whose capped Kelly stake grows the capital fastest, from the hit-rate
 * model's expected rate for each count; 5 without an edge when no count grows it.
 */
export function optimalTargetCount(hitRate: HitRateModel): OptimalCount {
  let best: OptimalCount | null = null;
  for (let n = 3; n <= MAX_TARGETS; n++) {
    const p = hitRate.posteriorHitRate(n);
    const q = Math.min(p, (1.5 * n) / 37);
    if (q <= n / 36) continue;
    const f = Math.min(Math.max(0, (36 * q - 1) / 35) / n, 0.02);
    if (f <= 0 || n * f >= 1) continue;
    const growth = q * Math.log(1 + (36 - n) * f) + (1 - q) * Math.log(1 - n * f);
    if (growth > 0 && (best === null || growth > best.growth)) best = { n, p: q, growth, hasEdge: true };
  }
  const result = best ?? { n: 5, p: hitRate.posteriorHitRate(5), growth: 0, hasEdge: false };
  log.debug(() =>
    `[OPTIMAL v11.0] N*=${result.n} P=${(result.p * 100).toFixed(1)}% growth=${(result.growth * 10000).toFixed(1)}bps hasEdge=${result.hasEdge}`,
  );
  return result;
}

/** Step 16 with the capital check and the player's mode. */
export function targetCount(
  optimal: OptimalCount,
  { mode, fixedCount, capitalCurrent, capitalOrigin }: Pick<RunContext, 'mode' | 'fixedCount' | 'capitalCurrent' | 'capitalOrigin'>,
): number {
  let n: number;
  if (mode === 'fixe') {
    n = fixedCount;
  } else if (optimal.hasEdge) {
    n = Math.max(optimal.n, 7);
  } else {
    n = Math.max(optimal.n, 11);
    log.debug(() => `[COVERAGE v14.1] → ${n} nums (29.7% hit rate)`);
  }
  n = Math.max(3, n);
  const share = capitalOrigin > 0 ? capitalCurrent / capitalOrigin : 1;
  if (share < CRITICAL_CAPITAL_SHARE) {
    log.info(`[SAFETY v14.1] Capital CRITIQUE ${(share * 100).toFixed(1)}% → max ${CAUTIOUS_COUNT} nums`);
    n = Math.min(n, CAUTIOUS_COUNT);
  }
  if (mode === 'bouclier') n = Math.min(n, CAUTIOUS_COUNT);
  return n;
}

// ---- Scores ----------------------------------------------------------------------------------------------

/** The 37 scores and the dominant mode reached while adding the boosts. */
export class Board {
  readonly scores = new Array<number>(POCKETS).fill(0);
  mode: string | null = null;
  strength = 0;

  add(n: number, points: number): void {
    if (isPocket(n)) this.scores[n] += points;
  }

  /** Adds to the pocket `offset` positions from wheel position `position`. */
  addAt(position: number, points: number): void {
    this.scores[pocketAt(position)] += points;
  }

  /** Adds to the two pockets d positions away from n on the wheel. */
  addNeighbours(n: number, d: number, points: number): void {
    const w = wheelPosition(n);
    this.addAt(w - d, points);
    this.addAt(w + d, points);
  }

  /** The mode becomes `mode` when its strength beats the strongest so far. */
  offer(mode: string, strength: number): void {
    if (strength > this.strength) {
      this.mode = mode;
      this.strength = strength;
    }
  }

  force(mode: string, strength: number): void {
    this.mode = mode;
    this.strength = strength;
  }
}

export interface Ranked {
  number: number;
  score: number;
}

/** Numbers with a positive score, highest first, ties by increasing number. */
export function rankScores(scores: readonly number[]): Ranked[] {
  return scores
    .map((score, number) => ({ number, score }))
    .filter((r) => r.score > 0)
    .sort((a, b) => b.score - a.score || a.number - b.number);
}

const MIN_SCORE = 3;

/** The best ranked numbers up to the count: those scoring 3 or more first, then the next ones. */
export function pickTargets(ranked: readonly Ranked[], count: number): number[] {
  const targets = ranked.slice(0, count).map((r) => r.number);
  if (ranked.length > 0 && ranked[0].score < MIN_SCORE) {
    log.debug(() => `[SNIPER v13.2] No nums >= minScore, fallback top ${count}: ${targets.join(',')}`);
  }
  return targets;
}

export interface SignatureWindow {
  mean: number;
  sd: number;
}

/** The tracker's fast window once it has 4 throws, else its slow one from 10 throws. */
export function signatureWindow(signature: SignatureTracker): SignatureWindow | null {
  if (signature.fastDistances.length >= SignatureTracker.MIN_FAST) return { mean: signature.fastAvg, sd: signature.fastStd };
  if (signature.distances.length >= SignatureTracker.MIN_SAMPLES) return { mean: signature.avgDistance, sd: signature.stdDev };
  return null;
}

const MAX_SIGNATURE_SD = 7;

/**
 * The predictive signature boost: the zone the dealer's mean throw points to from wheel position w, narrower
 * and stronger the more regular the throw; nothing when the throws spread more than 7 pockets.
 */
export function predictiveBoost(board: Board, w: number, window: SignatureWindow, cluster: Cluster | null): void {
  const { mean: a, sd } = window;
  const std = sd.toFixed(2);
  if (sd > MAX_SIGNATURE_SD) {
    log.debug(() => `[SNIPER v13.2] ⏸️ PREDICTIVE OFF: std=${std} > 7 (bruit, pas de signature réelle)`);
    return;
  }
  const t = (((Math.round(w + a) + POCKETS) % POCKETS) + POCKETS) % POCKETS;
  const h = Math.max(2, Math.min(4, Math.ceil(0.6 * sd)));
  const g = Math.round(12 - sd);
  for (let k = -h; k <= h; k++) board.addAt(t + k, Math.max(2, g - 2 * Math.abs(k)));
  if (cluster) {
    const gap = positionDistance(cluster.centre, t);
    if (gap <= 4) {
      for (let k = -2; k <= 2; k++) board.addAt(t + k, 4);
      log.debug(() => `[SNIPER v13.2] 🔥 CONVERGENCE: Cluster + Signature (écart=${gap}, std=${std})`);
    }
  }
  board.force('predictive', g);
  log.debug(() => `[SNIPER v13.2] 🎯 PREDICTIVE: pos ${w} + dist ${Number(a.toFixed(1))} → zone ${pocketAt(t)} ±${h} (std=${std}, boost=${g})`);
}

// ---- Confidence ------------------------------------------------------------------------------------------

const BIAS_BONUS: Readonly<Record<string, number>> = { STRONG: 0.5, MODERATE: 0.25, WEAK: 0.1, NONE: -0.1 };

/**
 * The native bias level in capitals ("STRONG", "MODERATE", "WEAK", "NONE"), from the overall level, else the
 * chi-square's; null without a result or while the detector lacks data.
 */
export function biasLevelOf(bias: FullBiasAnalysis | null): string | null {
  const level = (bias?.overall_bias ?? bias?.chi_square?.bias_level ?? null) as string | null;
  if (typeof level !== 'string') return null;
  const upper = level.toUpperCase();
  return upper in BIAS_BONUS ? upper : null;
}

export interface ConfidenceInputs {
  neighbours: { active: boolean; z: number };
  sector: { active: boolean; z: number };
  /** The hot zones count when their z is 1 or more and the validator allows them. */
  hotZones: { usable: boolean; z: number };
  momentum: { active: boolean; z: number };
  repeatActive: boolean;
  /** f(c) = 1 + 3 × the category's sampled weight. */
  factor: (category: Category) => number;
  streakLosses: number;
  coldStreak: number;
  sessionStopped: boolean;
  biasLevel: string | null;
}

const logistic = (z: number) => 1 / (1 + Math.exp(-z));

/** Step 12: the strongest located signal, the momentum and repeat extras, the penalties, the bias. */
export function signalConfidence(i: ConfidenceInputs): number {
  const located = [
    i.neighbours.active ? Math.min(i.neighbours.z / 5, 0.5) * i.factor('VOISINS') : null,
    i.sector.active ? Math.min(i.sector.z / 5, 0.5) * i.factor('SECTEUR') : null,
    i.hotZones.usable ? Math.min(i.hotZones.z / 5, 0.5) * i.factor('PATTERN') : null,
  ].filter((x): x is number => x !== null);
  let sum = located.length > 0 ? Math.max(...located) : 0;
  if (i.momentum.active) sum += Math.min(i.momentum.z / 5, 0.4) * i.factor('SECTEUR');
  if (i.repeatActive) sum += 0.2 * i.factor('PATTERN');
  if (i.streakLosses >= 6) sum -= 0.3;
  if (i.coldStreak >= 8) sum -= 0.3;
  if (i.sessionStopped) sum -= 0.8;
  if (i.biasLevel !== null) sum += BIAS_BONUS[i.biasLevel] ?? 0;
  return Math.round(20 + 75 * logistic(sum));
}

// ---- The run ---------------------------------------------------------------------------------------------

const CATEGORY_OF_MODE: Readonly<Record<string, Category>> = {
  repeat: 'PATTERN',
  hotzones: 'PATTERN',
  mixed: 'PATTERN',
  recency: 'PATTERN',
  cluster: 'PATTERN',
  sector: 'SECTEUR',
  momentum: 'SECTEUR',
  neighbors: 'VOISINS',
  signature: 'SIGNATURE',
  predictive: 'SIGNATURE',
};

const twoDecimals = (weights: Record<string, number>) =>
  JSON.stringify(Object.fromEntries(Object.entries(weights).map(([k, v]) => [k, Number(v.toFixed(2))])));

/** Step 13.13: the cached native answers add their numbers; returns the confidence bonus they earn. */
function nativeBoosts(board: Board, { markov, signature, advanced }: NativeCacheView['results']): number {
  let bonus = 0;
  if (signature && signature.consistency >= 25) {
    signature.predictions.slice(0, 6).forEach((n, j) => board.add(n, Math.max(1, Math.ceil(signature.consistency / 15) - Math.floor(j / 2))));
    bonus += Math.floor(signature.consistency / 20);
  }
  if (markov && markov.confidence >= 20) {
    markov.predictions.slice(0, 8).forEach((p, j) => {
      if (p.probability >= 0.03) board.add(p.number, Math.max(1, Math.ceil(markov.confidence / 15) - Math.floor(j / 2)));
    });
    bonus += Math.floor(markov.confidence / 25);
  }
  if (advanced && advanced.combined_confidence >= 40) {
    for (const p of advanced.predictions.filter((q) => q.sources.length >= 3).slice(0, 4)) board.add(p.number, 6);
    bonus += Math.floor(advanced.combined_confidence / 30);
  }
  if (advanced?.consensus.active) {
    for (const n of advanced.consensus.boosted_numbers.slice(0, 6)) board.add(n, 5);
    bonus += 5;
  }
  return bonus;
}

/**
 * One SNIPER run after the newest number of `ctx.history`: the targets for the next spin and what the run
 * found. It updates SNIPER's state (judging, learning, the last targets) and leaves for the adaptive models
 * what their next outcome update learns from.
 */
export function computeSniperTargets(sniper: SniperState, sources: SniperSources, ctx: RunContext): SniperRun {
  const { history, tour } = ctx;
  const { trackers, cache, models } = sources;

  // 1. Too few numbers: zero's neighbourhood.
  if (history.length < 3) {
    sniper.confidence = OPENING_CONFIDENCE;
    sniper.dominantMode = 'mixed';
    return {
      targets: [...OPENING_TARGETS],
      confidence: OPENING_CONFIDENCE,
      dominantMode: 'mixed',
      signalCount: 0,
      activeSignals: [],
      category: null,
      features: null,
      hasEdge: false,
      heatLock: null,
    };
  }

  // 2-3. What the newest number teaches, once per number.
  const x = history[0];
  const previous = history[1];
  const w = wheelPosition(x);
  let heatLock: HeatLock | null = null;
  if (sniper.learnedAt !== ctx.spinId) {
    sniper.learnedAt = ctx.spinId;
    const followers = (sniper.followPatterns[String(previous)] ??= {});
    followers[String(x)] = (followers[String(x)] ?? 0) + 1;
    if (sniper.lastPredictions.length > 0 && !ctx.paused && sniper.predictedAt < ctx.spinId) {
      heatLock = evaluate(sniper, x, history.length, ctx.now, ctx.saveMemory).heatLock;
    }
    // 8 (first half). The position hits decay and count the new pocket.
    countPosition(sniper.positionHits, w);
  }

  // 4-9. The signals.
  const repeat = repeatSignal(history);
  const sector = sectorSignal(history);
  const momentum = momentumSignal(history);
  const neighbours = neighboursSignal(history);
  const zones = hotZones(sniper.positionHits);
  const clusterFound = clusterSignal(history);
  const cluster = clusterFound?.on ? clusterFound.cluster : null;
  if (cluster) {
    log.debug(() =>
      `[SNIPER v13.0] 🎯 CLUSTER détecté: ${cluster.count}/${cluster.window} spins dans secteur centré sur ${pocketAt(cluster.centre)} (positions ±6)`,
    );
  }
  sniper.momentumStrength = momentum.strength;
  sniper.neighborsRatio = neighbours.ratio;
  sniper.reverseRatio = neighbours.reverseRatio;

  // 10. The validator's say on each signal.
  const enabled = (signal: string) => models.validator.isEnabled(signal, tour);
  const repeatOn = repeat !== null && enabled('repeat');
  const sectorOn = sector.z >= 1 && enabled('sector');
  const momentumOn = momentum.z >= 1 && enabled('momentum');
  const neighboursOn = neighbours.z >= 1 && enabled('neighbors');
  const hotZonesOn = enabled('hotzones');
  const activeSignals = [
    ...(repeatOn ? ['repeat'] : []),
    ...(sectorOn ? ['sector'] : []),
    ...(momentumOn ? ['momentum'] : []),
    ...(neighboursOn ? ['neighbors'] : []),
    ...(cluster ? ['cluster'] : []),
  ];
  const signalCount = activeSignals.length;

  // 11. The category weights.
  const weights = models.arms.sampleWeights();
  const factor = (c: Category) => 1 + 3 * weights[c];

  // 12. Confidence from the signals.
  if (signalCount >= 2) log.debug(() => `[SNIPER v11.0] SIGNALS x${signalCount}: ${activeSignals.join('+')} | TS=${twoDecimals(weights)}`);
  const biasLevel = biasLevelOf(cache.results.bias);
  let confidence = signalConfidence({
    neighbours: { active: neighboursOn, z: neighbours.z },
    sector: { active: sectorOn, z: sector.z },
    hotZones: { usable: zones.z >= 1 && hotZonesOn, z: zones.z },
    momentum: { active: momentumOn, z: momentum.z },
    repeatActive: repeatOn,
    factor,
    streakLosses: sniper.streak.losses,
    coldStreak: sniper.coldStreak,
    sessionStopped: sniper.sessionStopped,
    biasLevel,
  });

  // 13. Scores.
  const board = new Board();
  const recent = history.slice(0, 8);
  const repeaters = [...new Set(recent)].filter((n) => n !== 0 && recent.filter((m) => m === n).length >= 2);
  for (const n of repeaters) {
    board.add(n, 5);
    board.addNeighbours(n, 1, 2);
    board.addNeighbours(n, 2, 1);
    board.addNeighbours(n, 3, 1);
  }
  if (repeaters.length > 0) {
    board.offer('recency', 5);
    log.debug(() => '[SNIPER v13.0] RECENCY BOOST: hot repeaters in last 8 spins');
  }
  for (let i = 0; i < 3; i++) {
    const n = history[i];
    if (n === 0) continue;
    board.add(n, 3 - i);
    for (const d of [1, 2]) board.addNeighbours(n, d, Math.max(1, 3 - i - d));
  }
  if (repeatOn && repeat.count >= 2) {
    const b = Math.round(4 * factor('PATTERN'));
    board.add(repeat.number, b);
    for (const d of [1, 2, 3]) board.addNeighbours(repeat.number, d, Math.max(0, b - d));
    board.offer('repeat', b);
  }
  if (sectorOn && sector.top >= 4) {
    const b = Math.round(Math.min(5, Math.ceil(sector.top - 3)) * factor('SECTEUR'));
    for (const n of SECTORS[sector.dominant]) board.add(n, b);
    board.offer('sector', b);
  }
  if (momentumOn) {
    for (let k = 1; k <= 8; k++) board.addAt(w + momentum.direction * k, Math.round(Math.max(0, 5 - Math.floor(k / 2)) * factor('SECTEUR')));
    board.offer('momentum', Math.round(5 * factor('SECTEUR')));
  }
  if (neighboursOn) {
    for (let k = -6; k <= 6; k++) board.addAt(w + k, Math.round(Math.max(0, 5 - Math.abs(k)) * factor('VOISINS')));
    board.offer('neighbors', Math.round(5 * factor('VOISINS')));
  }
  if (hotZonesOn) zones.numbers.forEach((n, j) => board.add(n, Math.round(Math.max(1, 4 - Math.floor(j / 2)) * factor('PATTERN'))));
  if (cluster) {
    const b = Math.round(2 * factor('PATTERN'));
    cluster.numbers.forEach((n, j) => board.add(n, Math.max(1, b - Math.abs(j - 5))));
    board.offer('cluster', b);
  }
  const window = signatureWindow(trackers.signature);
  if (window) predictiveBoost(board, w, window, cluster);
  board.addNeighbours(x, 1, 1);

  const native = cache.results;
  const nativeSignature = native.signature;
  const signatureNumbers =
    nativeSignature && nativeSignature.consistency >= 20 && nativeSignature.predictions.length > 0
      ? nativeSignature.predictions.slice(0, 8)
      : trackers.signature.predictedNumbers.slice(0, 8);
  const v = signalCount === 0 ? 1 : 0.4;
  signatureNumbers.forEach((n, j) => board.add(n, Math.round(Math.max(2, 5 - Math.floor(j / 2)) * factor('SIGNATURE') * v)));
  if (signalCount === 0 && signatureNumbers.length > 0) board.force('signature', Math.round(5 * factor('SIGNATURE')));

  const dominantMode = board.mode ?? 'mixed';
  log.debug(() => `[SNIPER v13.0] Mode dominant: ${dominantMode.toUpperCase()} | Signaux: ${signalCount}`);

  confidence = Math.min(95, confidence + Math.min(5, nativeBoosts(board, native)));

  if (history.length >= 2) for (const f of trackers.sequences.followers(previous, x)) board.add(f.number, 3);
  if (trackers.markov.totalTransitions >= 50) {
    trackers.markov.successors(x).forEach((s, j) => board.add(s.number, Math.max(1, 3 - Math.floor(j / 2))));
  }

  // 14. Ranking.
  const ranked = rankScores(board.scores);
  log.debug(() => `[SNIPER v13.0] Top: ${ranked.slice(0, 5).map((r) => `${r.number}(${r.score})`).join(' ')}`);

  // 15. The scoring category and its malus.
  const category: Category = native.advanced?.consensus.active ? 'MARKOV' : CATEGORY_OF_MODE[dominantMode] ?? 'PATTERN';
  const multiplier = models.malus.multiplier(category);
  if (multiplier < 1) {
    const before = confidence;
    confidence = Math.max(30, Math.floor(confidence * multiplier));
    log.debug(() => `[MALUS] ${category} x${multiplier.toFixed(2)}: conf ${before}% -> ${confidence}%`);
  }

  // 16-17. How many, and which.
  const optimal = optimalTargetCount(models.hitRate);
  const targets = pickTargets(ranked, targetCount(optimal, ctx));

  // 18. Calibration.
  const features = extractFeatures({
    neighborsZ: neighbours.z,
    sectorZ: sector.z,
    momentumZ: momentum.z,
    hotZoneZ: zones.z,
    hasRepeat: repeat !== null,
    signalCount,
    dealerConsistency: trackers.signature.consistency,
    biasLevel: biasLevel ?? 'NONE',
    streakWins: sniper.streak.wins,
    streakLosses: sniper.streak.losses,
    markovConf: native.markov?.confidence ?? 0,
    sigConf: nativeSignature?.consistency ?? 0,
  });
  const { calibration } = models;
  if (calibration.updates >= 30) {
    const p = calibration.predict(features);
    confidence = Math.round(100 * p);
    log.debug(() =>
      `[CALIBRATED v11.0] P(hit)=${(p * 100).toFixed(1)}% (model, ${calibration.updates} updates, Brier=${calibration.brierScore().toFixed(4)})`,
    );
  }

  // 19. What the next run judges, and what the models learn from.
  sniper.lastPredictions = targets;
  sniper.predictedAt = ctx.spinId;
  sniper.dominantMode = dominantMode;
  sniper.signalCount = signalCount;
  sniper.confidence = confidence;
  models.sniper = { category, features, dominantMode, confidence, activeSignals, hasPredictions: targets.length > 0 };
  log.debug(() =>
    `[SNIPER v13.0] ${targets.length} nums: ${targets.join(',')} | ${dominantMode.toUpperCase()} | Conf: ${confidence}%` +
      (signalCount >= 2 ? ` | SIGNALS x${signalCount}` : '') +
      (optimal.hasEdge ? ' [EDGE]' : ' [NO-EDGE]'),
  );
  return { targets, confidence, dominantMode, signalCount, activeSignals, category, features, hasEdge: optimal.hasEdge, heatLock };
}
