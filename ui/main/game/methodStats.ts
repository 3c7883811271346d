// The per-method statistics of the views, answered as `gapStats` answers them without walking the history on
// every redraw. The full statistics (the statistics dialog) come from walks kept up to date spin by spin: each
// keeps a walk's running sums, and a spin only adds the newest number and drops the ones the history limit
// pushed out. Any other change of the history (a restored state, a clear) and any change of a method's
// numbers starts that method's walk again. What is shown on every spin (the method pages' order, the cards,
// the alerts) needs only the hit rate, read off the history's counts by number, and the current gap, the
// misses since the newest hit.

import { binomialTwoSided, wilsonInterval } from './binomial';
import { type HistoryStep, historyStep } from './historySteps';
import {
  type GapCounters,
  type Glance,
  type HitRate,
  type Method,
  type PlayContext,
  type StatsOf,
  countsOwnGap,
  currentGap,
  methodNumbers,
  pocketMask,
} from './methods';

/** The running sums of the oldest-to-newest walk over one number set. */
class GapWalk {
  /** Misses before each hit, oldest hit first (from `head` on). */
  private runs: number[] = [];
  private head = 0;
  /** Misses after the newest hit (the whole history while there is none). */
  trailing = 0;
  hits = 0;
  length = 0;
  gapSum = 0;
  gapCount = 0;
  maxGap = 0;
  readonly gapDist = new Array<number>(13).fill(0);
  /** How many gaps of each length (by length), to find the longest again when it leaves. */
  private gapLengths: number[] = [];
  /** The set as a lookup by number: the walk asks it of every number it meets. */
  private readonly inSet = new Uint8Array(37);

  constructor(readonly numbers: ReadonlySet<number>) {
    for (const n of numbers) this.inSet[n] = 1;
  }

  private addGap(r: number, sign: 1 | -1): void {
    this.gapSum += sign * r;
    this.gapCount += sign;
    this.gapDist[Math.min(r, 12)] += sign;
    this.gapLengths[r] = (this.gapLengths[r] ?? 0) + sign;
    if (sign > 0) this.maxGap = Math.max(this.maxGap, r);
    else while (this.maxGap > 0 && !this.gapLengths[this.maxGap]) this.maxGap -= 1;
  }

  /** Counts a hit with `r` misses before it; a hit right after a hit fills bucket 0. */
  private countHit(r: number, first: boolean, sign: 1 | -1): void {
    this.hits += sign;
    if (r > 0) this.addGap(r, sign);
    else if (!first) this.gapDist[0] += sign;
  }

  private get hitCount(): number {
    return this.runs.length - this.head;
  }

  pushNewest(n: number): void {
    this.length += 1;
    if (!this.inSet[n]) {
      this.trailing += 1;
      return;
    }
    this.countHit(this.trailing, this.hitCount === 0, 1);
    this.runs.push(this.trailing);
    this.trailing = 0;
  }

  dropOldest(): void {
    if (this.length === 0) return;
    this.length -= 1;
    if (this.hitCount === 0) {
      this.trailing -= 1;
      return;
    }
    const first = this.runs[this.head];
    if (first > 0) {
      // The oldest number was a miss before the first hit: that gap gets one shorter.
      this.addGap(first, -1);
      if (first > 1) this.addGap(first - 1, 1);
      this.runs[this.head] = first - 1;
      return;
    }
    // The oldest number was the first hit: the next hit becomes the first and no longer follows a hit.
    this.countHit(0, true, -1);
    this.head += 1;
    if (this.hitCount > 0 && this.runs[this.head] === 0) this.gapDist[0] -= 1;
    if (this.head > 1024) {
      this.runs = this.runs.slice(this.head);
      this.head = 0;
    }
  }

  popNewest(): void {
    if (this.length === 0) return;
    this.length -= 1;
    if (this.trailing > 0) {
      this.trailing -= 1;
      return;
    }
    const r = this.runs.pop()!;
    this.countHit(r, this.hitCount === 0, -1);
    this.trailing = r;
  }
}

function applyStep(walk: GapWalk, step: HistoryStep): void {
  if (step === 'undo') {
    walk.popNewest();
    return;
  }
  walk.pushNewest(step.push);
  for (let i = 0; i < step.drops; i++) walk.dropOldest();
}

const methodKey = (method: Method) => `${method.fromFirebase ? 'cloud' : 'local'}|${method.id ?? method.name}|${method.kind}`;
const sameNumbers = (a: ReadonlySet<number>, b: readonly number[]) => a.size === b.length && b.every((n) => a.has(n));

export interface MethodStatsSource {
  history: number[];
  tour: number;
}

/**
 * One per session: `stats` answers what `gapStats` answers, from walks kept up to date. Each look brings every
 * kept walk one spin or one undo further; a history that changed otherwise since the last look (a restore, a
 * clear, spins while no statistics were shown) starts the walks again. `rate` and `glance` need no walk.
 */
export function createMethodStats(source: MethodStatsSource) {
  const walks = new Map<string, GapWalk>();
  let seen: readonly number[] = [];
  let seenTour = 0;

  /** Brings every walk to the current history, or forgets them all when the history changed otherwise. */
  function follow(): void {
    const { history, tour } = source;
    if (history === seen && tour === seenTour) return;
    const step = history === seen ? 'other' : historyStep(seen, seenTour, history, tour);
    seen = history;
    seenTour = tour;
    if (step === 'other') walks.clear();
    else for (const walk of walks.values()) applyStep(walk, step);
  }

  function walkFor(method: Method, numbers: readonly number[]): GapWalk {
    follow();
    const key = methodKey(method);
    let walk = walks.get(key);
    if (!walk || !sameNumbers(walk.numbers, numbers)) {
      walk = new GapWalk(new Set(numbers));
      for (let i = source.history.length - 1; i >= 0; i--) walk.pushNewest(source.history[i]);
      walks.set(key, walk);
    }
    return walk;
  }

  /** The statistics of one method over the session's history (the other arguments match `gapStats`). */
  const stats: StatsOf = (method, _history, context, gaps) => {
    const walk = walkFor(method, methodNumbers(method, context));
    const theo = (walk.numbers.size / 37) * 100;
    const actual = walk.length === 0 ? 0 : (walk.hits / walk.length) * 100;
    return {
      currentGap: countsOwnGap(method) ? (gaps[method.name] ?? 0) : walk.trailing,
      avgGap: walk.gapCount === 0 ? 0 : walk.gapSum / walk.gapCount,
      maxGap: walk.maxGap,
      theo,
      actual,
      delta: actual - theo,
      hits: walk.hits,
      gapDist: [...walk.gapDist],
    };
  };

  /** How often each number is in the history, counted again when the history is another list. */
  const counts = new Uint16Array(37);
  let countedHistory: readonly number[] | null = null;

  /**
   * The hit rate alone, as `stats` works it out: what the method pages sort all the methods on, from the
   * history's counts by number (no walk to bring up to date).
   */
  function rateOf(numbers: readonly number[]): HitRate & { theo: number } {
    const { history } = source;
    if (countedHistory !== history) {
      counts.fill(0);
      for (const n of history) counts[n] += 1;
      countedHistory = history;
    }
    let hits = 0;
    for (const n of numbers) hits += counts[n];
    const actual = history.length === 0 ? 0 : (hits / history.length) * 100;
    const theo = (numbers.length / 37) * 100;
    return { actual, delta: actual - theo, theo };
  }

  const rate = (method: Method, context: PlayContext): HitRate => {
    const { actual, delta } = rateOf(methodNumbers(method, context));
    return { actual, delta };
  };

  /**
   * What the cards and the alerts show of a method on every spin, as `stats` works it out: the hit rate from
   * the counts and the gap walked back to the last hit. A set that changes on every spin (SNIPER's targets,
   * the repetition of the last number) needs no walk built again for it.
   */
  const glance = (method: Method, context: PlayContext, gaps: GapCounters): Glance => {
    const numbers = methodNumbers(method, context);
    return { ...rateOf(numbers), currentGap: currentGap(method, source.history, pocketMask(numbers), gaps) };
  };

  return { stats, rate, glance };
}

export type MethodStats = ReturnType<typeof createMethodStats>;

/** A method's hit rate held against its theoretical one over the spins it was counted on. */
export interface HitRateTest {
  /** The two-sided exact binomial test: the chance, at the theoretical rate, of a count no more likely than this one. */
  pValue: number;
  /** Wilson's 90 % score interval of the true hit rate, in percent. */
  low: number;
  high: number;
}

/** `theoretical` in percent (numbers covered / 37 × 100); null without a spin. */
export function hitRateTest(hits: number, spins: number, theoretical: number): HitRateTest | null {
  if (spins === 0) return null;
  const { low, high } = wilsonInterval(hits, spins);
  return { pValue: binomialTwoSided(hits, spins, theoretical / 100), low: low * 100, high: high * 100 };
}
