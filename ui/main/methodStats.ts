// The per-method gap statistics of the views (detector, method pages, alerts), kept up to date spin by spin.
// `gapStats` walks the whole history for one method; here each method keeps that walk's running sums, and a
// spin only adds the newest number and drops the ones the history limit pushed out: constant work per
// method and spin at any history length. Any other change of the history (a restored state, a clear) and
// any change of a method's numbers starts that method's walk again.

import { type HistoryStep, historyStep } from './historySteps';
import { type HitRate, type Method, type PlayContext, type StatsOf, COUNTED_GAP_KINDS, methodNumbers } from './methods';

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

/** Steps kept for walks that were not looked at lately; one further behind walks the history again. */
const KEPT_STEPS = 64;

const methodKey = (method: Method) => `${method.fromFirebase ? 'cloud' : 'local'}|${method.id ?? method.name}|${method.kind}`;
const sameNumbers = (a: ReadonlySet<number>, b: readonly number[]) => a.size === b.length && b.every((n) => a.has(n));

export interface MethodStatsSource {
  history: number[];
  tour: number;
}

/** A walk and the step of the history it has reached. */
interface KeptWalk {
  walk: GapWalk;
  step: number;
}

/**
 * One per session: `stats` answers what `gapStats` answers, from walks kept up to date. A spin is noted
 * once as a step; each walk catches up when its method is looked at, so a spin costs only the methods whose
 * statistics are shown (the enabled ones, a statistics dialog). The method pages sort on `rate`, which needs no walk.
 */
export function createMethodStats(source: MethodStatsSource) {
  const walks = new Map<string, KeptWalk>();
  /** The same walks by the list they were last asked with: a fixed set's list stays the same object while its numbers do. */
  let byList = new WeakMap<readonly number[], KeptWalk>();
  let seen: readonly number[] = [];
  let seenTour = 0;
  /** Steps `stepCount - steps.length` to `stepCount - 1` of the history since the walks were last all dropped. */
  let steps: HistoryStep[] = [];
  let stepCount = 0;

  /** Notes how the history changed since the last look; any change but one spin or one undo drops every walk. */
  function follow(): void {
    const { history, tour } = source;
    if (history === seen && tour === seenTour) return;
    const step = history === seen ? 'other' : historyStep(seen, seenTour, history, tour);
    seen = history;
    seenTour = tour;
    if (step === 'other') {
      walks.clear();
      byList = new WeakMap();
      steps = [];
      return;
    }
    steps.push(step);
    stepCount += 1;
    if (steps.length > 2 * KEPT_STEPS) steps = steps.slice(-KEPT_STEPS);
  }

  function walkOver(numbers: readonly number[]): GapWalk {
    const walk = new GapWalk(new Set(numbers));
    for (let i = source.history.length - 1; i >= 0; i--) walk.pushNewest(source.history[i]);
    return walk;
  }

  /** The walk of `numbers` for `method`, brought to the current history. */
  function walkFor(method: Method, numbers: readonly number[]): GapWalk {
    follow();
    let kept = byList.get(numbers);
    if (!kept) {
      const key = methodKey(method);
      kept = walks.get(key);
      if (!kept || !sameNumbers(kept.walk.numbers, numbers)) {
        kept = { walk: walkOver(numbers), step: stepCount };
        walks.set(key, kept);
      }
      byList.set(numbers, kept);
    }
    const behind = stepCount - kept.step;
    if (behind > steps.length) kept.walk = walkOver(numbers);
    else for (let i = steps.length - behind; i < steps.length; i++) applyStep(kept.walk, steps[i]);
    kept.step = stepCount;
    return kept.walk;
  }

  /** The statistics of one method over the session's history (the other arguments match `gapStats`). */
  const stats: StatsOf = (method, _history, context, gaps) => {
    const walk = walkFor(method, methodNumbers(method, context));
    const theo = (walk.numbers.size / 37) * 100;
    const actual = walk.length === 0 ? 0 : (walk.hits / walk.length) * 100;
    return {
      currentGap: COUNTED_GAP_KINDS.has(method.kind) ? (gaps[method.name] ?? 0) : walk.trailing,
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
  const rate = (method: Method, context: PlayContext): HitRate => {
    const { history } = source;
    if (countedHistory !== history) {
      counts.fill(0);
      for (const n of history) counts[n] += 1;
      countedHistory = history;
    }
    const numbers = methodNumbers(method, context);
    let hits = 0;
    for (const n of numbers) hits += counts[n];
    const actual = history.length === 0 ? 0 : (hits / history.length) * 100;
    return { actual, delta: actual - (numbers.length / 37) * 100 };
  };

  return { stats, rate };
}

export type MethodStats = ReturnType<typeof createMethodStats>;
