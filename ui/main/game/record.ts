// The saved game record: one place for its fields, their order, their defaults and their ranges. The local
// copy (`quintar_state`), the cloud copy, `applyState` and the sync's size reductions all go through here, so
// stored data written by any earlier version still loads and every writer agrees on what a field means.

import type { BuiltinMethod } from './builtin';
import { type Method, restoreMethods, savedMethod } from './methods';
import { chipValueAt } from './roulette';

export type MartingaleType = 'classic' | 'aggressive';

/** How a spin came out: its plan was staked and won or lost, or nothing was staked (observed). */
export type SpinOutcome = 'won' | 'lost' | 'observed';

/** One spin as it was played: the number, the numbers staked and the total staked, the outcome, the balance after. */
export interface SpinPlay {
  n: number;
  numbers: number[];
  stake: number;
  outcome: SpinOutcome;
  balance: number;
}

/** The record as the game reads it back: every field present, in range, with its default when it was not. */
export interface GameRecord {
  history: number[];
  tour: number;
  totalReturn: number;
  paused: boolean;
  lastSpun: number | null;
  capitalOrigin: number;
  capitalCurrent: number;
  capitalMax: number;
  capitalMin: number;
  stopGain: number;
  stopLoss: number;
  martingaleLevel: number;
  chipIndex: number;
  rouletteType: string;
  currentSessionProfit: number;
  lastCapital: number;
  lastReturn: number;
  lastBet: number;
  methods: Method[];
  playZero: boolean;
  playRepetition: boolean;
  limitHistory: boolean;
  maxHistorySize: number;
  martingaleType: MartingaleType;
  /** ISO time at which the game was started (null before any new game). */
  resetAt: string | null;
  /** The spins as played, newest first, kept in step with the history and as many. */
  plays: SpinPlay[];
}

export type RawRecord = Record<string, unknown>;

export const DEFAULT_CAPITAL = 300;

/** The game's defaults, used by a new screen and for every field a stored record lacks or holds out of range. */
export const RECORD_DEFAULTS: Readonly<Omit<GameRecord, 'methods' | 'lastCapital'>> = {
  history: [],
  tour: 0,
  totalReturn: 0,
  paused: false,
  lastSpun: null,
  capitalOrigin: DEFAULT_CAPITAL,
  capitalCurrent: DEFAULT_CAPITAL,
  capitalMax: DEFAULT_CAPITAL,
  capitalMin: DEFAULT_CAPITAL,
  stopGain: 10,
  stopLoss: -100,
  martingaleLevel: 1,
  chipIndex: 0,
  rouletteType: 'classic',
  currentSessionProfit: 0,
  lastReturn: 0,
  lastBet: 0,
  playZero: true,
  playRepetition: true,
  limitHistory: true,
  maxHistorySize: 50,
  martingaleType: 'classic',
  resetAt: null,
  plays: [],
};

/** More money than any player holds: a stored amount beyond it is damage, not a game. */
export const MONEY_LIMIT = 1e9;
const CHIP_COUNT = 8;
const HISTORY_SIZE_LIMIT = 500;
const POCKETS = 37;
/** The highest "Martingale max" the loss-management panel takes: the classic progression never climbs above it. */
export const MARTINGALE_MAX_CEILING = 15;

/**
 * The highest stake level a progression can reach at a chip value. The classic one climbs a step a loss up to
 * "Martingale max". The aggressive one climbs to what wins back the losses so far, past the top of its table
 * when they are large, so money bounds it: the level at which one chip on every pocket would stake more than
 * any amount a game holds.
 */
export function highestLevel(type: MartingaleType, chip: number): number {
  return type === 'classic' ? MARTINGALE_MAX_CEILING : Math.floor(MONEY_LIMIT / (POCKETS * chip));
}

export const isPocket = (n: unknown): n is number => Number.isInteger(n) && (n as number) >= 0 && (n as number) <= 36;

const money = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) && Math.abs(value) <= MONEY_LIMIT ? value : fallback;
const wholeFrom = (min: number, max: number) => (value: unknown, fallback: number) =>
  Number.isInteger(value) && (value as number) >= min && (value as number) <= max ? (value as number) : fallback;
const count = wholeFrom(0, Number.MAX_SAFE_INTEGER);
const level = wholeFrom(1, Number.MAX_SAFE_INTEGER);
/** A stake level above what its progression reaches is damage: held to that ceiling, it stakes what a game can. */
const heldLevel = (value: unknown, ceiling: number) =>
  Number.isInteger(value) && (value as number) >= 1 ? Math.min(value as number, ceiling) : RECORD_DEFAULTS.martingaleLevel;
const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
const pockets = (value: unknown) => (Array.isArray(value) ? value.filter(isPocket) : []);
const OUTCOMES: readonly unknown[] = ['won', 'lost', 'observed'] satisfies SpinOutcome[];
/** The stored plays that read whole; a damaged one is left out. */
const spinPlays = (value: unknown): SpinPlay[] =>
  (Array.isArray(value) ? value : []).flatMap((raw: RawRecord | null) => {
    const stake = money(raw?.stake, NaN);
    const balance = money(raw?.balance, NaN);
    if (!raw || !isPocket(raw.n) || !OUTCOMES.includes(raw.outcome) || Number.isNaN(stake) || Number.isNaN(balance)) return [];
    return [{ n: raw.n, numbers: pockets(raw.numbers), stake, outcome: raw.outcome as SpinOutcome, balance }];
  });

/** The field readers of the record, for the engines' slices: each answers the value when it is in range, else the fallback. */
export const readers = { count, level, flag };

/** Numbers a game keeps, on the screen and in its saved copies: the chosen limit, or 500 without one. */
export function savedHistoryLimit(record: Pick<GameRecord, 'limitHistory' | 'maxHistorySize'>): number {
  return record.limitHistory ? record.maxHistorySize : HISTORY_SIZE_LIMIT;
}

/**
 * Reads any stored or cloud record: what is readable and in range is kept, the rest takes its default. Its
 * methods are laid over the built-in ones, with those the feature engines bring (`featureMethods`).
 */
export function fromRecord(raw: RawRecord, featureMethods: readonly BuiltinMethod[] = []): GameRecord {
  const d = RECORD_DEFAULTS;
  const capitalCurrent = money(raw.capitalCurrent, d.capitalCurrent);
  const chipIndex = wholeFrom(0, CHIP_COUNT - 1)(raw.chipIndex, d.chipIndex);
  const martingaleType: MartingaleType = raw.martingaleType === 'aggressive' ? 'aggressive' : 'classic';
  return {
    history: pockets(raw.history),
    tour: count(raw.tour, d.tour),
    totalReturn: money(raw.totalReturn, d.totalReturn),
    paused: flag(raw.paused, d.paused),
    lastSpun: isPocket(raw.lastSpun) ? raw.lastSpun : null,
    capitalOrigin: money(raw.capitalOrigin, d.capitalOrigin),
    capitalCurrent,
    capitalMax: money(raw.capitalMax, d.capitalMax),
    capitalMin: money(raw.capitalMin, d.capitalMin),
    stopGain: money(raw.stopGain, d.stopGain),
    stopLoss: money(raw.stopLoss, d.stopLoss),
    martingaleLevel: heldLevel(raw.martingaleLevel, highestLevel(martingaleType, chipValueAt(chipIndex))),
    chipIndex,
    rouletteType: typeof raw.rouletteType === 'string' ? raw.rouletteType : d.rouletteType,
    currentSessionProfit: money(raw.currentSessionProfit, d.currentSessionProfit),
    lastCapital: money(raw.lastCapital, capitalCurrent),
    lastReturn: money(raw.lastReturn, d.lastReturn),
    lastBet: money(raw.lastBet, d.lastBet),
    methods: restoreMethods(raw.methods, featureMethods),
    playZero: flag(raw.playZero, d.playZero),
    playRepetition: flag(raw.playRepetition, d.playRepetition),
    limitHistory: flag(raw.limitHistory, d.limitHistory),
    maxHistorySize: wholeFrom(1, HISTORY_SIZE_LIMIT)(raw.maxHistorySize, d.maxHistorySize),
    martingaleType,
    resetAt: typeof raw.resetAt === 'string' ? raw.resetAt : null,
    plays: spinPlays(raw.plays),
  };
}

/**
 * How many saves of its game a record is: each change saved on any machine counts one more, so of two copies of
 * the same game the higher count is the later save. 0 for a record written before saves were counted.
 */
export const revisionOf = (raw: RawRecord): number => count(raw.revision, 0);

/** The saved record of a game, keys in their stored order; `extra` are the engines' own slices. */
export function toRecord(game: GameRecord, extra: RawRecord = {}): RawRecord {
  return {
    history: game.history.slice(0, savedHistoryLimit(game)),
    tour: game.tour,
    totalReturn: game.totalReturn,
    paused: game.paused,
    lastSpun: game.lastSpun,
    capitalOrigin: game.capitalOrigin,
    capitalCurrent: game.capitalCurrent,
    capitalMax: game.capitalMax,
    capitalMin: game.capitalMin,
    stopGain: game.stopGain,
    stopLoss: game.stopLoss,
    martingaleLevel: game.martingaleLevel,
    chipIndex: game.chipIndex,
    rouletteType: game.rouletteType,
    currentSessionProfit: game.currentSessionProfit,
    lastCapital: game.lastCapital,
    lastReturn: game.lastReturn,
    lastBet: game.lastBet,
    methods: game.methods.map(savedMethod),
    playZero: game.playZero,
    playRepetition: game.playRepetition,
    limitHistory: game.limitHistory,
    maxHistorySize: game.maxHistorySize,
    martingaleType: game.martingaleType,
    // A save made after a new game must not look older than that game's reset.
    ...(game.resetAt !== null ? { resetAt: game.resetAt } : {}),
    plays: game.plays.slice(0, savedHistoryLimit(game)),
    ...extra,
  };
}

// ---- The cloud copy ------------------------------------------------------------------------------------
// The cloud document keeps its own documented fields and fallbacks: a field that is missing, zero, empty, false
// or not a number takes the value below (written this way since the first cloud documents, which must still
// load). Its fields include the tracked numbers and their settings, which a feature engine keeps in its slice of
// the record.

const CLOUD_FALLBACKS = {
  tour: 0,
  totalReturn: 0,
  paused: false,
  capitalOrigin: 0,
  capitalCurrent: 0,
  capitalMax: 0,
  capitalMin: 0,
  stopGain: 0,
  stopLoss: 0,
  martingaleLevel: 1,
  chipIndex: 0,
  rouletteType: 'classic',
  suiveuseTours: 0,
  suiveuseMaxChips: 1,
  suiveuseKeepWinners: false,
  limitHistory: false,
  maxHistorySize: 50,
  martingaleType: 'classic',
  currentSessionProfit: 0,
  lastReturn: 0,
  lastBet: 0,
  resetAt: null,
  revision: 0,
} as const;

function or(value: unknown, fallback: unknown): unknown {
  return value || fallback;
}

function list(value: unknown): RawRecord[] {
  return Array.isArray(value) ? value : [];
}

/** What the cloud copy reads of a method; the game's method records have these fields. */
export interface CloudMethod {
  name: string;
  kind: string;
  fixedNumbers?: unknown;
  enabled?: boolean;
  hits?: number;
  misses?: number;
  stakeSpent?: number;
  currentGap?: number;
  maxGap?: number;
  lastHitTour?: number;
  followTarget?: number | null;
  id?: string;
  fromFirebase?: boolean;
  maxNumbers?: number;
}

/** The method copy stored inside the cloud game state. */
export function sanitizeMethod(method: CloudMethod): RawRecord {
  const copy: RawRecord = {
    name: method.name,
    kind: method.kind,
    fixedNumbers: Array.isArray(method.fixedNumbers) ? method.fixedNumbers.slice(0, 37) : [],
    enabled: or(method.enabled, false),
    hits: or(method.hits, 0),
    misses: or(method.misses, 0),
    stakeSpent: or(method.stakeSpent, 0),
    currentGap: or(method.currentGap, 0),
    maxGap: or(method.maxGap, 0),
    lastHitTour: or(method.lastHitTour, 0),
    followTarget: method.followTarget ?? null,
  };
  if (method.id) copy.id = method.id;
  if (method.fromFirebase) copy.fromFirebase = method.fromFirebase;
  if (method.maxNumbers) copy.maxNumbers = method.maxNumbers;
  return copy;
}

export function enabledMethods(record: RawRecord, limit = Infinity): CloudMethod[] {
  return (list(record.methods) as unknown as CloudMethod[]).filter((m) => m?.enabled).slice(0, limit);
}

/**
 * The engines' slices of a saved record (see `toRecord`) after the fields the document names: every other key
 * of the record, but the new game's bonus multiplier, which the cloud copy never keeps.
 */
function withEngineSlices(copy: RawRecord, record: RawRecord): RawRecord {
  for (const [key, value] of Object.entries(record)) if (!(key in copy) && key !== 'bonusMultiplier') copy[key] = value;
  return copy;
}

/**
 * The cloud copy of a saved record (without `updatedAt`): the latest `spinLimit` spins, the enabled methods
 * (at most `methodLimit`), at most `trackedLimit` tracked numbers, the fallbacks above for every missing
 * field, and the engines' slices after them; nothing else.
 */
export function cloudCopy(record: RawRecord, spinLimit: number, methodLimit?: number, trackedLimit = 100): RawRecord {
  const f = CLOUD_FALLBACKS;
  return withEngineSlices({
    history: list(record.history).slice(0, spinLimit),
    tour: or(record.tour, f.tour),
    totalReturn: or(record.totalReturn, f.totalReturn),
    paused: or(record.paused, f.paused),
    lastSpun: record.lastSpun === undefined ? null : record.lastSpun,
    capitalOrigin: or(record.capitalOrigin, f.capitalOrigin),
    capitalCurrent: or(record.capitalCurrent, f.capitalCurrent),
    capitalMax: or(record.capitalMax, f.capitalMax),
    capitalMin: or(record.capitalMin, f.capitalMin),
    stopGain: or(record.stopGain, f.stopGain),
    stopLoss: or(record.stopLoss, f.stopLoss),
    martingaleLevel: or(record.martingaleLevel, f.martingaleLevel),
    chipIndex: or(record.chipIndex, f.chipIndex),
    rouletteType: or(record.rouletteType, f.rouletteType),
    methods: enabledMethods(record, methodLimit).map(sanitizeMethod),
    trackedNumbers: list(record.trackedNumbers)
      .slice(0, trackedLimit)
      .map((t) => ({ n: t.n, chips: or(t.chips, 1), tour: or(t.tour, 0) })),
    suiveuseTours: or(Number(record.suiveuseTours), f.suiveuseTours),
    suiveuseMaxChips: or(Number(record.suiveuseMaxChips), f.suiveuseMaxChips),
    suiveuseKeepWinners: or(record.suiveuseKeepWinners, f.suiveuseKeepWinners),
    playZero: record.playZero === undefined ? true : record.playZero,
    playRepetition: record.playRepetition === undefined ? true : record.playRepetition,
    limitHistory: or(record.limitHistory, f.limitHistory),
    maxHistorySize: or(record.maxHistorySize, f.maxHistorySize),
    martingaleType: or(record.martingaleType, f.martingaleType),
    currentSessionProfit: or(record.currentSessionProfit, f.currentSessionProfit),
    lastCapital: or(record.lastCapital, or(record.capitalCurrent, 0)),
    lastReturn: or(record.lastReturn, f.lastReturn),
    lastBet: or(record.lastBet, f.lastBet),
    resetAt: or(record.resetAt, f.resetAt),
    revision: or(record.revision, f.revision),
    plays: list(record.plays).slice(0, spinLimit),
  }, record);
}

/** The last resort before the critical record. */
export function reducedCloudRecord(record: RawRecord, originalSize: number): RawRecord {
  const f = CLOUD_FALLBACKS;
  return {
    history: list(record.history).slice(0, 10),
    tour: or(record.tour, f.tour),
    totalReturn: or(record.totalReturn, f.totalReturn),
    capitalOrigin: or(record.capitalOrigin, f.capitalOrigin),
    capitalCurrent: or(record.capitalCurrent, f.capitalCurrent),
    rouletteType: or(record.rouletteType, f.rouletteType),
    currentSessionProfit: or(record.currentSessionProfit, f.currentSessionProfit),
    lastCapital: or(record.lastCapital, or(record.capitalCurrent, 0)),
    resetAt: or(record.resetAt, f.resetAt),
    revision: or(record.revision, f.revision),
    methods: enabledMethods(record, 5).map((m) => ({
      name: m.name,
      kind: m.kind,
      enabled: true,
      hits: or(m.hits, 0),
      misses: or(m.misses, 0),
    })),
    trackedNumbers: [],
    _truncated: true,
    _originalSize: originalSize,
  };
}

export function criticalCloudRecord(record: RawRecord, originalSize: number): RawRecord {
  const f = CLOUD_FALLBACKS;
  return {
    tour: or(record.tour, f.tour),
    capitalCurrent: or(record.capitalCurrent, f.capitalCurrent),
    rouletteType: or(record.rouletteType, f.rouletteType),
    currentSessionProfit: or(record.currentSessionProfit, f.currentSessionProfit),
    _criticalTruncation: true,
    _originalSize: originalSize,
  };
}

/** The cloud copies above, fullest first, as the cloud sync takes them. */
export const cloudCopies = { full: cloudCopy, reduced: reducedCloudRecord, critical: criticalCloudRecord };

/** What the cloud writes when the history is cleared: no game state at all. */
export function isClearedMarker(record: RawRecord): boolean {
  return record.cleared === true && record.history === undefined && record.capitalCurrent === undefined;
}

/** Millisecond time of a record's reset stamp (ISO text, milliseconds or a stored time); 0 when absent. */
export function resetTimeOf(record: RawRecord): number {
  const stamp = record.resetAt as unknown;
  if (typeof stamp === 'string') return Date.parse(stamp) || 0;
  if (typeof stamp === 'number') return Number.isFinite(stamp) ? stamp : 0;
  if (stamp && typeof (stamp as { toDate?: unknown }).toDate === 'function') {
    return (stamp as { toDate(): Date }).toDate().getTime() || 0;
  }
  return 0;
}
