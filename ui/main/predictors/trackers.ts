// The page's own light trackers, fed by every entered number in constant time: the dealer's throw distance
// (signature), first-order Markov counts, which number followed each ordered pair (sequence memory), and the
// session learning. They live in memory only; SNIPER, the AI and the analysis panel read them.

import { log } from '../../log';
import { POCKETS, pocketAt, signedDistance, unsignedDistance, wheelPosition } from '../../wheel';
import type { SpinEngine } from '../game/engine';

const signed = (x: number) => (x >= 0 ? `+${x}` : `${x}`);

/** Appends to a list that keeps only its newest `limit` values. */
function pushBounded<T>(list: T[], value: T, limit: number): void {
  list.push(value);
  if (list.length > limit) list.shift();
}

function mean(values: readonly number[]): number {
  return values.reduce((sum, v) => sum + v, 0) / values.length;
}

/** Population standard deviation. */
function deviation(values: readonly number[], average = mean(values)): number {
  return Math.sqrt(values.reduce((sum, v) => sum + (v - average) ** 2, 0) / values.length);
}

/** The dealer's signed throw distance over a slow window (25) and a fast one (5), and the pockets it points to. */
export class SignatureTracker {
  static readonly SLOW = 25;
  static readonly FAST = 5;
  static readonly MIN_SAMPLES = 10;
  static readonly MIN_FAST = 4;

  distances: number[] = [];
  fastDistances: number[] = [];
  avgDistance = 0;
  stdDev = 0;
  /** 0 to 100: how regular the throw is. */
  consistency = 0;
  predictedNumbers: number[] = [];
  fastAvg = 0;
  fastStd = 0;

  /** x fell after `previous`. */
  add(previous: number, x: number): void {
    const d = signedDistance(previous, x);
    pushBounded(this.distances, d, SignatureTracker.SLOW);
    pushBounded(this.fastDistances, d, SignatureTracker.FAST);
    const fast = this.fastDistances.length >= SignatureTracker.MIN_FAST;
    if (fast) {
      this.fastAvg = mean(this.fastDistances);
      this.fastStd = deviation(this.fastDistances, this.fastAvg);
    }
    if (this.distances.length < SignatureTracker.MIN_SAMPLES) return;

    const m = mean(this.distances);
    const s = deviation(this.distances, m);
    this.avgDistance = fast ? Math.round(0.7 * this.fastAvg + 0.3 * m) : Math.round(m);
    this.stdDev = fast ? Math.min(this.fastStd, s) : s;
    this.consistency = Math.max(0, Math.round((1 - this.stdDev / 15) * 100));
    log.debug(() =>
      `[SIGNATURE] Distance: ${signed(d)} | Moy: ${signed(this.avgDistance)} | Std: ${this.stdDev.toFixed(1)} | Régularité: ${this.consistency}%` +
        (fast ? ` | Fast: ${signed(Number(this.fastAvg.toFixed(1)))}` : ''),
    );
    if (this.consistency >= 20) this.predict(x);
    else this.predictedNumbers = [];
  }

  private predict(x: number): void {
    const low = Math.floor(this.avgDistance - this.stdDev);
    const high = Math.ceil(this.avgDistance + this.stdDev);
    const from = wheelPosition(x);
    const numbers: number[] = [];
    for (let k = low; k <= high; k++) numbers.push(pocketAt(from + k));
    this.predictedNumbers = numbers;
    log.debug(() => `[SIGNATURE] Secteur prédit: ${numbers.join(', ')} (distance ${signed(low)} à ${signed(high)})`);
  }

  reset(): void {
    Object.assign(this, new SignatureTracker());
    log.info('[SIGNATURE] Reset - Nouveau croupier/table');
  }
}

export interface MarkovSuccessor {
  number: number;
  count: number;
  /** Smoothed towards the uniform 1/37 while the row is short. */
  probability: number;
  rawProbability: number;
  /** probability − 1/37. */
  bias: number;
  /** The smoothing weight λ. */
  shrinkage: number;
}

/** How often each number followed each other number, on a 37 × 37 table made on first use. */
export class MarkovTracker {
  static readonly MIN_TRANSITIONS = 50;
  static readonly MIN_ROW = 5;
  static readonly TOP = 5;

  private table: Uint32Array | null = null;
  private rowTotals = new Uint32Array(POCKETS);
  totalTransitions = 0;

  get hasTable(): boolean {
    return this.table !== null;
  }

  /** x fell after `previous`. */
  add(previous: number, x: number): void {
    this.count(previous, x);
    if (this.totalTransitions % 20 === 0) log.debug(() => `[MARKOV] ${this.totalTransitions} transitions analysées`);
  }

  private count(from: number, to: number): void {
    if (!this.table) {
      this.table = new Uint32Array(POCKETS * POCKETS);
      log.info('[MARKOV] Matrice 37x37 initialisée');
    }
    this.table[from * POCKETS + to] += 1;
    this.rowTotals[from] += 1;
    this.totalTransitions += 1;
  }

  /** The likeliest numbers to follow x (up to 5), once the table and x's row have enough counts. */
  successors(x: number): MarkovSuccessor[] {
    const table = this.table;
    const total = this.rowTotals[x] ?? 0;
    if (!table || this.totalTransitions < MarkovTracker.MIN_TRANSITIONS || total < MarkovTracker.MIN_ROW) return [];
    const lambda = Math.max(0.1, 2 * Math.exp(-total / 30));
    const list: MarkovSuccessor[] = [];
    for (let j = 0; j < POCKETS; j++) {
      const count = table[x * POCKETS + j];
      if (count === 0) continue;
      const probability = (count + lambda) / (total + POCKETS * lambda);
      list.push({ number: j, count, probability, rawProbability: count / total, bias: probability - 1 / POCKETS, shrinkage: lambda });
    }
    return list.sort((a, b) => b.probability - a.probability).slice(0, MarkovTracker.TOP);
  }

  clear(): void {
    this.table = null;
    this.rowTotals = new Uint32Array(POCKETS);
    this.totalTransitions = 0;
  }

  /** Counts a transition of an import (no periodic log line). */
  importTransition(from: number, to: number): void {
    this.count(from, to);
  }
}

export interface Follower {
  number: number;
  count: number;
}

/** Which number came after each ordered pair "a,b" (a the older). */
export class SequenceMemory {
  private pairs = new Map<string, Map<number, number>>();
  /** Every count added since the last clear. */
  entries = 0;

  /** x fell after a then b. */
  add(a: number, b: number, x: number): void {
    const key = `${a},${b}`;
    let next = this.pairs.get(key);
    if (!next) this.pairs.set(key, (next = new Map()));
    next.set(x, (next.get(x) ?? 0) + 1);
    this.entries += 1;
  }

  /** The (up to 3) numbers seen most often after a then b. */
  followers(a: number, b: number): Follower[] {
    const next = this.pairs.get(`${a},${b}`);
    if (!next) return [];
    return [...next].map(([number, count]) => ({ number, count })).sort((p, q) => q.count - p.count).slice(0, 3);
  }

  clear(): void {
    this.pairs.clear();
    this.entries = 0;
  }
}

/** The 20 windows of 13 consecutive pockets, window k starting at wheel position k. */
const WINDOWS = 20;
const WINDOW_SIZE = 13;

/** What the session has learnt about where the ball falls and how well the numbers in play did. */
export class SessionLearning {
  sectorScores: number[] = new Array<number>(WINDOWS).fill(0);
  /** Unsigned throw distances, newest last (30 kept). */
  signatureDistances: number[] = [];
  /** For each number, the numbers that followed it, newest last (10 kept). */
  patternMemory = new Map<number, number[]>();
  /** 1 for a spin whose number was in play, 0 otherwise, newest last (50 kept). */
  predictionHistory: number[] = [];
  totalSpins = 0;
  confidence = 0.5;

  /** x fell after `previous` (null for the first number) while `played` was in play. */
  update(x: number, previous: number | null, played: ReadonlySet<number>): void {
    this.totalSpins += 1;
    const position = wheelPosition(x);
    for (let k = 0; k < WINDOWS; k++) {
      const holds = position >= k && position < k + WINDOW_SIZE;
      this.sectorScores[k] = holds ? this.sectorScores[k] + 1 : Math.max(0, this.sectorScores[k] - 0.1);
    }
    if (previous !== null) {
      pushBounded(this.signatureDistances, unsignedDistance(previous, x), 30);
      let followers = this.patternMemory.get(previous);
      if (!followers) this.patternMemory.set(previous, (followers = []));
      pushBounded(followers, x, 10);
    }
    if (played.size === 0) return;
    const correct = played.has(x);
    pushBounded(this.predictionHistory, correct ? 1 : 0, 50);
    if (this.predictionHistory.length >= 10) this.confidence = mean(this.predictionHistory.slice(-20));
    log.debug(() => `[Ravoline AI] Learning update: spin=${x}, correct=${correct}, confidence=${Math.round(this.confidence * 100)}%`);
  }

  /** The rounded mean throw distance, or null with fewer than 5 distances. */
  averageSignatureDistance(): number | null {
    return this.signatureDistances.length < 5 ? null : Math.round(mean(this.signatureDistances));
  }

  /** A new dealer: the distances of the old one no longer apply. */
  clearDistances(): void {
    this.signatureDistances = [];
  }

  reset(): void {
    Object.assign(this, new SessionLearning());
    log.info('[Ravoline AI] Session learning reset');
  }
}

/** The four trackers of the screen. */
export interface Trackers {
  readonly signature: SignatureTracker;
  readonly markov: MarkovTracker;
  readonly sequences: SequenceMemory;
  readonly learning: SessionLearning;
}

export function createTrackers(): Trackers {
  return {
    signature: new SignatureTracker(),
    markov: new MarkovTracker(),
    sequences: new SequenceMemory(),
    learning: new SessionLearning(),
  };
}

/**
 * Rebuilds the Markov counts and the sequence memory from the history (newest first), discarding what they
 * had gathered. Returns the number of transitions counted.
 */
export function importHistory({ markov, sequences }: Trackers, history: readonly number[]): number {
  if (history.length < 2) {
    log.info("[MARKOV] Pas assez de données dans l'historique");
    return 0;
  }
  markov.clear();
  sequences.clear();
  log.info('[MARKOV] Matrice réinitialisée');
  // Walked from the oldest pair to the newest: a (older) then b; c is the number before a.
  for (let i = history.length - 1; i >= 1; i--) {
    const a = history[i];
    const b = history[i - 1];
    markov.importTransition(a, b);
    if (i + 1 < history.length) sequences.add(history[i + 1], a, b);
  }
  log.info(`[MARKOV] ${markov.totalTransitions} transitions importées depuis l'historique`);
  return markov.totalTransitions;
}

/** Step 5 of the spin: the signature, Markov and sequence counts see the new number. */
export function trackersEngine({ signature, markov, sequences }: Trackers): SpinEngine {
  return {
    name: 'trackers',
    afterHistory({ state, n }) {
      const [, previous, beforeThat] = state.history;
      if (previous === undefined) return;
      signature.add(previous, n);
      markov.add(previous, n);
      if (beforeThat !== undefined) sequences.add(beforeThat, previous, n);
    },
    reset(reason) {
      if (reason === 'new-game' || reason === 'account') signature.reset();
      if (reason === 'account') {
        // Another player's screen starts with nothing counted.
        markov.clear();
        sequences.clear();
      }
    },
  };
}

/** Step 6 of the spin: the session learning sees the number and what was in play. */
export function sessionLearningEngine({ learning }: Trackers): SpinEngine {
  return {
    name: 'session-learning',
    afterHistory({ state, n, played }) {
      learning.update(n, state.history[1] ?? null, played);
    },
    reset() {
      learning.reset();
    },
  };
}
