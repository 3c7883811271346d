// The per-method gap statistics of the views (detector, method pages, alerts), kept up to date spin by spin.
// `gapStats` walks the whole history for one method; here each method keeps that walk's running sums, and a
// spin only adds the newest number and drops the ones the history limit pushed out: constant work per
// method and spin at any history length. Any other change of the history (a restored state, a clear) and
// any change of a method's numbers starts that method's walk again.

import { type Method, type StatsOf, COUNTED_GAP_KINDS, methodNumbers } from './methods';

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
  /** How many gaps of each length, to find the longest again when it leaves. */
  private gapLengths = new Map<number, number>();

  constructor(readonly numbers: ReadonlySet<number>) {}

  private addGap(r: number, sign: 1 | -1): void {
    this.gapSum += sign * r;
    this.gapCount += sign;
    this.gapDist[Math.min(r, 12)] += sign;
    const left = (this.gapLengths.get(r) ?? 0) + sign;
    if (left === 0) this.gapLengths.delete(r);
    else this.gapLengths.set(r, left);
    if (sign > 0) this.maxGap = Math.max(this.maxGap, r);
    else while (this.maxGap > 0 && !this.gapLengths.has(this.maxGap)) this.maxGap -= 1;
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
    if (!this.numbers.has(n)) {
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

/** How the history changed since the last look. */
type Change = { push: number; drops: number } | 'undo' | 'other';

function changeBetween(before: readonly number[], tourBefore: number, after: readonly number[], tour: number): Change {
  if (tour === tourBefore + 1 && after.length > 0 && after.length <= before.length + 1) {
    for (let i = 1; i < after.length; i++) if (after[i] !== before[i - 1]) return 'other';
    return { push: after[0], drops: before.length + 1 - after.length };
  }
  if (tour === tourBefore - 1 && after.length === before.length - 1) {
    for (let i = 0; i < after.length; i++) if (after[i] !== before[i + 1]) return 'other';
    return 'undo';
  }
  return 'other';
}

const methodKey = (method: Method) => `${method.fromFirebase ? 'cloud' : 'local'}|${method.id ?? method.name}|${method.kind}`;
const sameNumbers = (a: ReadonlySet<number>, b: readonly number[]) => a.size === b.length && b.every((n) => a.has(n));

export interface MethodStatsSource {
  history: number[];
  tour: number;
}

/** One per session: `stats` answers what `gapStats` answers, from walks kept up to date. */
export function createMethodStats(source: MethodStatsSource) {
  const walks = new Map<string, GapWalk>();
  let seen: readonly number[] = [];
  let seenTour = 0;

  /** Brings every walk to the current history, or forgets them all when the history changed otherwise. */
  function follow(): void {
    const { history, tour } = source;
    if (history === seen && tour === seenTour) return;
    const change = history === seen ? 'other' : changeBetween(seen, seenTour, history, tour);
    seen = history;
    seenTour = tour;
    if (change === 'other') {
      walks.clear();
      return;
    }
    for (const walk of walks.values()) {
      if (change === 'undo') {
        walk.popNewest();
        continue;
      }
      walk.pushNewest(change.push);
      for (let i = 0; i < change.drops; i++) walk.dropOldest();
    }
  }

  function walkFor(method: Method, numbers: readonly number[]): GapWalk {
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
    follow();
    const numbers = methodNumbers(method, context);
    const walk = walkFor(method, numbers);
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

  return { stats };
}

export type MethodStats = ReturnType<typeof createMethodStats>;
