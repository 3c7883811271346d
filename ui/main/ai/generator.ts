// The Ravoline AI's generator: every number of the wheel gathers points from eleven weighted history signals,
// the page-side trackers and the cached native answers; the numbers with the most signals (then the most
// points) are played. It reads the trackers and the cache only, never the native side itself.

import { log } from '../../log';
import { POCKETS, pocketAt, wheelOrder, wheelPosition } from '../../wheel';
import type { NativeResults } from '../predictors/nativeCache';
import type { Trackers } from '../predictors/trackers';

/** The eleven weighted history signals, with their base weights. */
export const BASE_WEIGHTS = {
  REP: 10,
  V1: 6,
  V2: 4,
  V3: 3,
  HOT3: 8,
  HOT6: 5,
  MOM: 7,
  ZONE: 6,
  BIAS: 6,
  SEC: 4,
  DORM: 5,
} as const;
export type AiSignal = keyof typeof BASE_WEIGHTS;
export const AI_SIGNALS = Object.keys(BASE_WEIGHTS) as AiSignal[];

export type AiStrategy = 'balanced' | 'hot' | 'dormant';

export const STRATEGY_LABELS: Record<AiStrategy, string> = { hot: '🔥HOT', dormant: '💤DORM', balanced: '⚖️BAL' };

/** The signals a strategy plays twice as hard. */
const BOOSTED: Record<AiStrategy, readonly AiSignal[]> = { hot: ['HOT3', 'HOT6', 'REP'], dormant: ['DORM'], balanced: [] };

export function strategyFactor(strategy: AiStrategy, signal: AiSignal): number {
  return BOOSTED[strategy].includes(signal) ? 2 : 1;
}

export type QualityLabel = '🔥 FORT' | '✓ OK' | '⚠️ Faible';

export function qualityLabel(quality: number): QualityLabel {
  if (quality >= 8) return '🔥 FORT';
  if (quality >= 4) return '✓ OK';
  return '⚠️ Faible';
}

export interface AiRequest {
  /** Newest first. */
  history: readonly number[];
  /** How many numbers to play: 13, 17 or 24. */
  count: number;
  playZero: boolean;
  /** What each weighted signal scores: its learnt or base weight, times its strategy factor. */
  weight: (signal: AiSignal) => number;
  strategy: AiStrategy;
  learning: boolean;
  trackers: Pick<Trackers, 'signature' | 'markov' | 'sequences'>;
  results: Pick<NativeResults, 'markov' | 'signature' | 'advanced'>;
}

export interface AiGeneration {
  numbers: number[];
  /** For each number played, the signals that scored it (none for the numbers added to reach the count). */
  reasons: Map<number, string[]>;
  /** The quality counter: how many strong patterns the history shows. */
  quality: number;
}

/** Points and reasons per number; a signal that brings no points is no reason. */
class Scores {
  readonly totals = new Array<number>(POCKETS).fill(0);
  readonly reasons: string[][] = Array.from({ length: POCKETS }, () => []);
  quality = 0;

  add(n: number, value: number, reason: string): void {
    if (!(value > 0) || !Number.isInteger(n) || n < 0 || n >= POCKETS) return;
    this.totals[n] += value;
    this.reasons[n].push(reason);
  }
}

const WINDOWS = 20;
const WINDOW_SIZE = 13;
const BLOCK = 4;
const signed = (x: number) => (x >= 0 ? `+${x}` : `${x}`);

/** Numbers 0 to 36 in ascending order, sorted by a key (highest first); ties keep the ascending order. */
function rankedBy(key: (n: number) => number, keep: (n: number) => boolean = () => true): number[] {
  return Array.from({ length: POCKETS }, (_, n) => n)
    .filter(keep)
    .sort((a, b) => key(b) - key(a));
}

function neighbours(scores: Scores, x: number, w: AiRequest['weight']): void {
  scores.add(x, w('REP'), 'REP');
  scores.quality += 2;
  const position = wheelPosition(x);
  for (const [d, signal] of [[1, 'V1'], [2, 'V2'], [3, 'V3']] as const) {
    scores.add(pocketAt(position + d), w(signal), signal);
    scores.add(pocketAt(position - d), w(signal), signal);
  }
}

/** The numbers seen most over the newest 20, newer ones counting more. */
function hotNumbers(scores: Scores, history: readonly number[], w: AiRequest['weight']): void {
  const t = Math.min(20, history.length);
  const totals = new Array<number>(POCKETS).fill(0);
  for (let i = 0; i < t; i++) totals[history[i]] += 1 + (t - i) / t;
  const ranked = rankedBy((n) => totals[n], (n) => totals[n] > 0);
  for (const n of ranked.slice(0, 3)) {
    scores.add(n, w('HOT3'), 'HOT3');
    if (totals[n] > 3) scores.quality += 2;
  }
  for (const n of ranked.slice(3, 6)) scores.add(n, w('HOT6'), 'HOT6');
}

/** A wheel block of 4 pockets that the five newest numbers fill more than the five before them. */
function momentum(scores: Scores, history: readonly number[], w: AiRequest['weight']): void {
  const blockOf = (n: number) => Math.floor(wheelPosition(n) / BLOCK);
  const counts = new Map<number, number>();
  for (const n of history.slice(0, 5)) counts.set(blockOf(n), (counts.get(blockOf(n)) ?? 0) + 1);
  let block = -1;
  let count = 0;
  for (const [b, c] of counts) {
    if (c > count) [block, count] = [b, c];
  }
  if (count < 2) return;
  const g = count - history.slice(5, 10).filter((n) => blockOf(n) === block).length;
  if (g <= 0) return;
  scores.quality += 2 * g;
  const centre = block * BLOCK + 2;
  for (let offset = -3; offset <= 3; offset++) scores.add(pocketAt(centre + offset), w('MOM') + g, 'MOM');
}

/** The three newest numbers fell close together on the wheel. */
function zone(scores: Scores, history: readonly number[], w: AiRequest['weight']): void {
  const positions = history.slice(0, 3).map(wheelPosition);
  if (Math.max(...positions) - Math.min(...positions) >= 15) return;
  scores.quality += 3;
  const centre = Math.round(positions.reduce((sum, p) => sum + p, 0) / 3);
  for (let offset = -3; offset <= 3; offset++) scores.add(pocketAt(centre + offset), w('ZONE'), 'ZONE');
}

/** Numbers seen far more often than chance over the whole history. */
function bias(scores: Scores, history: readonly number[], w: AiRequest['weight']): void {
  const counts = new Array<number>(POCKETS).fill(0);
  for (const n of history) counts[n] += 1;
  const threshold = (1.8 * history.length) / POCKETS;
  for (let n = 0; n < POCKETS; n++) {
    if (counts[n] > threshold) {
      scores.add(n, w('BIAS'), 'BIAS');
      scores.quality += 1;
    }
  }
}

/** Start position of the 13-pocket window the newest 30 numbers favour (position 0 under 10 numbers). */
function hotWindowStart(history: readonly number[]): number {
  if (history.length < 10) return 0;
  const r = Math.min(30, history.length);
  const weightAt = new Array<number>(POCKETS).fill(0);
  for (let i = 0; i < r; i++) weightAt[wheelPosition(history[i])] += (r - i) / r;
  let best = 0;
  let bestScore = -1;
  for (let k = 0; k < WINDOWS; k++) {
    let score = 0;
    for (let j = 0; j < WINDOW_SIZE; j++) score += weightAt[k + j];
    if (score > bestScore) [best, bestScore] = [k, score];
  }
  log.info(`[SECTEUR CHAUD] Meilleur: ${wheelOrder[best]}-${wheelOrder[best + WINDOW_SIZE - 1]} score: ${bestScore.toFixed(2)}`);
  return best;
}

function hotSector(scores: Scores, start: number, w: AiRequest['weight']): void {
  for (let j = 0; j < WINDOW_SIZE; j++) scores.add(wheelOrder[start + j], w('SEC') - 0.2 * j, 'SEC');
}

/** The (up to) three numbers absent for 50 spins or more, longest first. */
function dormant(scores: Scores, history: readonly number[], w: AiRequest['weight']): void {
  const gaps = new Array<number>(POCKETS).fill(history.length);
  for (let i = history.length - 1; i >= 0; i--) gaps[history[i]] = i;
  // The dormant values scale with the signal's weight, so learning and the strategy move them too.
  const scale = w('DORM') / BASE_WEIGHTS.DORM;
  const longest = rankedBy((n) => gaps[n], (n) => gaps[n] >= 50).slice(0, 3);
  longest.forEach((n, j) => scores.add(n, [2, 1.5, 1][j] * scale, 'DORM'));
}

function signature(scores: Scores, { results, trackers }: AiRequest): void {
  const native = results.signature;
  if (native && native.consistency >= 30) {
    const c = native.consistency;
    const v = c >= 70 ? 12 : c >= 50 ? 9 : 6;
    native.predictions.forEach((n, j) => scores.add(n, v - 0.5 * j, 'SIG'));
    scores.quality += Math.floor(c / 20);
    log.info(
      `[Ravoline NATIF] 🎯 Signature: ${native.predictions.slice(0, 5).join(', ')} | Dist: ${signed(Number(native.avg_distance.toFixed(1)))}` +
        ` ±${native.std_dev.toFixed(1)} | Cons: ${Math.round(c)}%`,
    );
    return;
  }
  const tracker = trackers.signature;
  if (tracker.consistency < 20) return;
  const c = tracker.consistency;
  const v = c >= 70 ? 10 : c >= 40 ? 7 : 4;
  tracker.predictedNumbers.forEach((n, j) => scores.add(n, v - j, 'SIG'));
  scores.quality += Math.floor(c / 25);
}

function markov(scores: Scores, x: number, { results, trackers }: AiRequest): void {
  const native = results.markov;
  if (native && native.confidence >= 30) {
    const c = native.confidence;
    native.predictions.forEach((p, j) => scores.add(p.number, p.probability * 15 + (c / 100) * 5 - 0.3 * j, 'MKV'));
    scores.quality += Math.floor(c / 30);
    const firstFive = native.predictions.slice(0, 5).map((p) => `${p.number}(${(p.probability * 100).toFixed(1)}%)`);
    log.info(`[Ravoline NATIF] 🔗 Markov: ${firstFive.join(' ')} | Conf: ${Math.round(c)}%`);
    return;
  }
  if (trackers.markov.totalTransitions < 50) return;
  trackers.markov.successors(x).forEach((s, j) => scores.add(s.number, 8 - j, 'MKV'));
  scores.quality += 2;
}

function sequences(scores: Scores, history: readonly number[], { trackers }: AiRequest): void {
  const followers = trackers.sequences.followers(history[1], history[0]);
  followers.forEach((f, j) => scores.add(f.number, 10 - 2 * j, 'SEQ'));
  if (followers.length > 0) scores.quality += 3;
}

function advanced(scores: Scores, { results }: AiRequest): void {
  const native = results.advanced;
  if (!native || native.combined_confidence < 40) return;
  native.recommended_numbers.forEach((n, j) => scores.add(n, 8 - 0.5 * j, 'NATIF'));
  for (const p of native.predictions) if (p.sources.length >= 3) scores.add(p.number, 2 * p.sources.length, 'CONV');
  scores.quality += Math.floor(native.combined_confidence / 20);
}

/** Where the dealer's regular throw should land next, from the page-side signature tracker. */
function predictive(scores: Scores, x: number, { trackers }: AiRequest): void {
  const tracker = trackers.signature;
  const fast = tracker.fastDistances.length >= 4;
  if (!fast && tracker.distances.length < 10) return;
  let a = tracker.fastAvg;
  let sd = tracker.fastStd;
  if (!fast) {
    const values = tracker.distances;
    a = values.reduce((sum, v) => sum + v, 0) / values.length;
    sd = Math.sqrt(values.reduce((sum, v) => sum + (v - a) ** 2, 0) / values.length);
  }
  if (sd > 7) return;
  const position = wheelPosition(x);
  const target = (Math.round(position + a) + POCKETS) % POCKETS;
  const h = Math.max(2, Math.min(4, Math.ceil(0.6 * sd)));
  const g = Math.round(14 - sd);
  const zoneNumbers: number[] = [];
  for (let k = -h; k <= h; k++) {
    const n = pocketAt(target + k);
    zoneNumbers.push(n);
    scores.add(n, Math.max(3, g - 2 * Math.abs(k)), 'PRED');
  }
  scores.quality += Math.round(8 - sd);
  log.info(
    `[Ravoline v14.1] 🎯 PREDICTIVE: pos=${position} dist=${signed(Number(a.toFixed(1)))} zone=[${zoneNumbers.join(',')}]` +
      ` h=${h} sd=${sd.toFixed(1)} boost=${g}`,
  );
}

/** The AI's numbers for the next spin, at most `count`. */
export function generateAiNumbers(request: AiRequest): AiGeneration {
  const { history, count, playZero, weight: w } = request;
  const scores = new Scores();
  const x = history[0];
  const length = history.length;

  if (x !== undefined) neighbours(scores, x, w);
  if (length >= 10) {
    hotNumbers(scores, history, w);
    momentum(scores, history, w);
  }
  if (length >= 3) zone(scores, history, w);
  if (length >= 50) bias(scores, history, w);
  const windowStart = hotWindowStart(history);
  hotSector(scores, windowStart, w);
  if (length >= 20) dormant(scores, history, w);
  signature(scores, request);
  if (x !== undefined) markov(scores, x, request);
  if (length >= 2) sequences(scores, history, request);
  advanced(scores, request);
  if (x !== undefined) predictive(scores, x, request);

  const { totals, reasons } = scores;
  const ranked = rankedBy((n) => totals[n], (n) => reasons[n].length > 0).sort(
    (a, b) => reasons[b].length - reasons[a].length || totals[b] - totals[a],
  );
  const convergences = ranked.filter((n) => reasons[n].length >= 2).slice(0, 5);
  log.info(`[Ravoline V4] 🎯 Convergences: ${convergences.map((n) => `${n}(${reasons[n].join('+')})`).join(' ')}`);

  const numbers: number[] = [];
  const take = (n: number) => {
    if (numbers.length < count && !numbers.includes(n)) numbers.push(n);
  };
  if (playZero) take(0);
  for (const n of ranked) take(n);
  // Still short: pockets 7 to 24 away from the middle of the hot window, one side then the other.
  const middle = windowStart + Math.floor(WINDOW_SIZE / 2);
  for (let d = 7; d <= 24 && numbers.length < count; d++) {
    take(pocketAt(middle + d));
    take(pocketAt(middle - d));
  }

  const quality = scores.quality;
  log.info(
    `[Ravoline V5] ${numbers.length} nums | ${STRATEGY_LABELS[request.strategy]} | Qualité: ${qualityLabel(quality)} (${quality})` +
      (request.learning ? ' 📚ON' : ''),
  );
  return { numbers, reasons: new Map(numbers.map((n) => [n, [...reasons[n]]])), quality };
}
