// The game's course: the capital after every staked spin (thinned to a few hundred points for the curve), what
// was staked and won, the largest fall from a high and the best and worst runs; and the summary of a game when
// it ends (a new game, a stop, a sign-out). Kept in the saved record, so a restart keeps the whole course.

import { addMoney } from '../../money';
import type { SpinEngine } from '../game/engine';
import type { RawRecord } from '../game/record';
import { type ScreenState, totalStakeSpent } from '../game/state';

/** Consecutive staked spins that all won (or all lost), and their net. */
export interface Run {
  length: number;
  amount: number;
}

export interface Course {
  /** The game the course belongs to (its start stamp). */
  resetAt: string;
  start: number;
  /** Numbers entered in the game, staked or not. */
  numbers: number;
  /** Spins with a stake. */
  played: number;
  staked: number;
  won: number;
  capital: number;
  peak: number;
  largestFall: number;
  /** The run going on, positive amounts for wins. */
  run: Run & { won: boolean };
  bestRun: Run;
  worstRun: Run;
  /** The capital after every `step`-th staked spin, the start first. */
  points: number[];
  step: number;
  /** Staked spins since the last point. */
  sinceLast: number;
}

/** The curve keeps between half this and this many points: a long game thins it out by halves. */
export const MAX_POINTS = 240;

const noRun = (): Run => ({ length: 0, amount: 0 });

export function newCourse(start: number, resetAt: string): Course {
  return {
    resetAt,
    start,
    numbers: 0,
    played: 0,
    staked: 0,
    won: 0,
    capital: start,
    peak: start,
    largestFall: 0,
    run: { won: false, ...noRun() },
    bestRun: noRun(),
    worstRun: noRun(),
    points: [start],
    step: 1,
    sinceLast: 0,
  };
}

/** A staked spin: its stake, its return and the capital it left. */
export function addSpin(course: Course, stake: number, returned: number, capital: number): void {
  const net = addMoney(returned, -stake);
  course.played += 1;
  course.staked = addMoney(course.staked, stake);
  course.won = addMoney(course.won, returned);
  course.capital = capital;
  course.peak = Math.max(course.peak, capital);
  course.largestFall = Math.max(course.largestFall, addMoney(course.peak, -capital));

  // A spin that breaks even neither extends nor breaks a run.
  if (net !== 0) {
    const won = net > 0;
    course.run = course.run.won === won && course.run.length > 0
      ? { won, length: course.run.length + 1, amount: addMoney(course.run.amount, net) }
      : { won, length: 1, amount: net };
    const { length, amount } = course.run;
    if (won && (length > course.bestRun.length || (length === course.bestRun.length && amount > course.bestRun.amount))) {
      course.bestRun = { length, amount };
    }
    if (!won && (length > course.worstRun.length || (length === course.worstRun.length && amount < course.worstRun.amount))) {
      course.worstRun = { length, amount };
    }
  }

  course.sinceLast += 1;
  if (course.sinceLast < course.step) {
    course.points[course.points.length - 1] = capital;
    return;
  }
  course.sinceLast = 0;
  course.points.push(capital);
  if (course.points.length > MAX_POINTS) {
    // Every second point goes (the start stays), and a point now stands for twice as many spins.
    course.points = course.points.filter((_, i) => i % 2 === 0 || i === course.points.length - 1);
    course.step *= 2;
  }
}

/** The curve to draw: every kept point, and the capital now when it is newer than the last point. */
export function curve(course: Course): number[] {
  const last = course.points[course.points.length - 1];
  return course.sinceLast === 0 && last === course.capital ? [...course.points] : [...course.points, course.capital];
}

export type EndReason = 'new-game' | 'stop-gain' | 'stop-loss' | 'sign-out';

export interface GameSummary {
  reason: EndReason;
  numbers: number;
  played: number;
  staked: number;
  won: number;
  result: number;
  start: number;
  end: number;
  largestFall: number;
  bestRun: Run;
  worstRun: Run;
  curve: number[];
}

export function summarize(course: Course, reason: EndReason): GameSummary {
  return {
    reason,
    numbers: course.numbers,
    played: course.played,
    staked: course.staked,
    won: course.won,
    result: addMoney(course.won, -course.staked),
    start: course.start,
    end: course.capital,
    largestFall: course.largestFall,
    bestRun: { ...course.bestRun },
    worstRun: { ...course.worstRun },
    curve: curve(course),
  };
}

const RECORD_KEY = 'course';

const isNumber = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);
const isRun = (x: unknown): x is Run => typeof x === 'object' && x !== null && isNumber((x as Run).length) && isNumber((x as Run).amount);

/** A saved course, or null when the slice is missing or damaged. */
export function courseFromRecord(raw: unknown): Course | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const c = raw as Partial<Course>;
  const numbers = ['start', 'numbers', 'played', 'staked', 'won', 'capital', 'peak', 'largestFall', 'step', 'sinceLast'] as const;
  if (typeof c.resetAt !== 'string' || !numbers.every((key) => isNumber(c[key]))) return null;
  if (!isRun(c.run) || typeof c.run.won !== 'boolean' || !isRun(c.bestRun) || !isRun(c.worstRun)) return null;
  if (!Array.isArray(c.points) || c.points.length === 0 || c.points.length > MAX_POINTS || !c.points.every(isNumber)) return null;
  return structuredClone(c as Course);
}

/** A course for a game met without one (a save from before the course was kept): it starts from the game as it stands. */
function courseOfState(state: ScreenState): Course {
  const course = newCourse(state.capitalOrigin, state.resetAt ?? '');
  course.numbers = state.tour;
  course.staked = totalStakeSpent(state);
  course.won = state.totalReturn;
  course.capital = state.capitalCurrent;
  course.peak = Math.max(state.capitalMax, state.capitalCurrent, state.capitalOrigin);
  course.largestFall = Math.max(0, addMoney(course.peak, -state.capitalCurrent));
  if (state.capitalCurrent !== state.capitalOrigin) course.points.push(state.capitalCurrent);
  return course;
}

export interface CourseView {
  curve: number[];
  /** The summary of the game that just ended, until the player closes it. */
  ended: GameSummary | null;
  /** The game's figures so far, as the summary gives them. */
  current: () => GameSummary;
}

export interface CourseEngine extends SpinEngine {
  view(): CourseView;
  /** The game ends here without a new one (the account signs out): its summary, or null when nothing was played. */
  end(reason: EndReason): GameSummary | null;
  /** The player closed the summary. */
  dismiss(): void;
}

/**
 * Registered after the money limits: its outcome step sees the spin's stake and return and any stop, the
 * session loss maximum included.
 */
export function courseEngine(): CourseEngine {
  let course = newCourse(0, '');
  /** The course is that of the game on the screen (until the first spin, a restore or a reset, it is not). */
  let bound = false;
  let state: ScreenState | null = null;
  let ended: GameSummary | null = null;
  /** The numbers the course held when its last summary was given: a game is summed up once, not again at each end. */
  let summedUpAt = 0;

  function endWith(reason: EndReason): GameSummary | null {
    // A game where nothing was staked has no course to tell.
    if (course.played === 0 || course.numbers === summedUpAt) return null;
    summedUpAt = course.numbers;
    return summarize(course, reason);
  }

  function startOver(reason: 'new-game' | 'clear' | 'account', from: ScreenState): void {
    summedUpAt = 0;
    bound = true;
    // A new game starts from its own capital; a cleared history keeps the capital where it stands.
    course = newCourse(reason === 'clear' ? from.capitalCurrent : from.capitalOrigin, from.resetAt ?? '');
  }

  return {
    name: 'course',
    afterHistory(spin) {
      state = spin.state;
      // The number is in already: the course met without a record starts from the game as it was before it.
      if (!bound) course = courseOfState({ ...spin.state, tour: spin.state.tour - 1 });
      bound = true;
      course.numbers += 1;
    },
    // The full undo of a spin takes it out of the course too; a plain removal of the newest number keeps the
    // money, and the course with it.
    undoPoint() {
      const before = structuredClone(course);
      return () => {
        course = before;
      };
    },
    afterOutcome({ state, result }) {
      if (!result || result.stake <= 0) return;
      addSpin(course, result.stake, result.returned, state.capitalCurrent);
      if (result.stop) ended = endWith(result.stop);
    },
    reset(reason, resetState) {
      state = resetState;
      // A new game's summary belongs to the player who played it; another account signing in sees none.
      ended = reason === 'new-game' ? (endWith('new-game') ?? ended) : null;
      startOver(reason, resetState);
    },
    record(): RawRecord {
      // The game's stamp is set after its engines were reset: it is taken here, before anything is saved.
      if (state) course.resetAt = state.resetAt ?? '';
      return { [RECORD_KEY]: course };
    },
    restore(raw, restored) {
      state = restored;
      const saved = courseFromRecord(raw[RECORD_KEY]);
      if (saved) course = saved;
      // A copy without the course (a shortened cloud copy) of another game: its course starts from where it stands.
      else if (!bound || course.resetAt !== (restored.resetAt ?? '')) course = courseOfState(restored);
      bound = true;
    },
    end(reason) {
      return endWith(reason);
    },
    dismiss() {
      ended = null;
    },
    view() {
      return {
        curve: bound ? curve(course) : [],
        ended,
        current: () => summarize(course, 'new-game'),
      };
    },
  };
}

