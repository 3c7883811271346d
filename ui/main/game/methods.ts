// Betting methods: which numbers each method plays, which methods exclude each other, the hit/miss/gap
// bookkeeping, the per-method statistics, the detector ranking and the merge of the methods published
// in the cloud.

import { log } from '../../log';
import { wheelOrder, wheelPosition } from '../../wheel';
import { type BuiltinMethod, builtinMethods } from './builtin';
import { type MethodKind, isFeatureKind, isFixedKind } from './kinds';

export interface Method {
  name: string;
  kind: MethodKind;
  fixedNumbers: number[];
  enabled: boolean;
  hits: number;
  misses: number;
  stakeSpent: number;
  followTarget: number | null;
  currentGap: number;
  maxGap: number;
  lastHitTour: number;
  maxNumbers?: number;
  id?: string;
  fromFirebase?: boolean;
}

/** What a method's numbers depend on besides the method itself. */
export interface PlayContext {
  playZero: boolean;
  playRepetition: boolean;
  lastSpun: number | null;
}

/** Current gap per method name, for the methods whose numbers change from spin to spin. */
export type GapCounters = Record<string, number>;

function blankMethod(name: string, kind: MethodKind, fixedNumbers: number[] = []): Method {
  return {
    name,
    kind,
    fixedNumbers,
    enabled: false,
    hits: 0,
    misses: 0,
    stakeSpent: 0,
    followTarget: null,
    currentGap: 0,
    maxGap: 0,
    lastHitTour: 0,
  };
}

/** The built-in methods, unplayed; `featureMethods` are those the feature engines bring (see `builtinMethods`). */
export function initialMethods(featureMethods: readonly BuiltinMethod[] = []): Method[] {
  return builtinMethods(featureMethods).map((b) => ({
    ...blankMethod(b.name, b.kind, [...b.fixedNumbers]),
    ...(b.maxNumbers !== undefined ? { maxNumbers: b.maxNumbers } : {}),
  }));
}

export function isSniper(method: Method): boolean {
  return method.kind === 'sniperAI';
}

export function isAi(method: Method): boolean {
  return method.kind === 'fixedAI';
}

/** A fixed set other than Ravoline AI's generated one: the "Autres" sets, which exclude each other. */
export function isAutresMethod(method: Method): boolean {
  return isFixedKind(method.kind) && !isAi(method);
}

/** The six pockets on each side of the target, the target itself, and 0. */
function suiveuseNumbers(target: number): number[] {
  const position = wheelPosition(target);
  const numbers: number[] = [];
  for (let offset = -6; offset <= 6; offset++) {
    numbers.push(wheelOrder[(position + offset + wheelOrder.length) % wheelOrder.length]);
  }
  if (!numbers.includes(0)) numbers.push(0);
  return numbers;
}

/**
 * The set a method plays by its kind, without the zero and repetition extras: the 13 pockets around the last
 * number for the Suiveuse, else its numbers (a fixed set's, the AI's or SNIPER's, or those a feature's engine
 * keeps for its method).
 */
export function methodBaseNumbers(method: Method): number[] {
  if (method.kind !== 'suiveuse') return method.fixedNumbers;
  return method.followTarget !== null ? suiveuseNumbers(method.followTarget) : [];
}

/** A fixed set's played numbers as last worked out, with the extras they were worked out with. */
const playedFromFixedSet = new WeakMap<readonly number[], { zero: boolean; repeat: number | null; numbers: readonly number[] }>();
/** The lists `methodNumbers` keeps, each with its pocket mask once asked for (null until then). */
const masksOfKeptLists = new WeakMap<readonly number[], Uint8Array | null>();

/**
 * What the method stakes on the next spin: its base set plus, once enabled, 0 and the last number. A method
 * with no numbers of its own (a Suiveuse without a target, SNIPER without targets) plays nothing at all.
 * The views ask this of every method on every redraw, so a fixed set's answer is kept (shared by the callers,
 * which only read it) until its extras change or the set is replaced (sets are replaced, never changed in
 * place): building number sets is the dearest part of a redraw in the web view. The kept list is not frozen:
 * the web view reads a frozen array many times slower than a plain one, and every view reads these lists.
 */
export function methodNumbers(method: Method, context: PlayContext): readonly number[] {
  const base = methodBaseNumbers(method);
  if (base.length === 0) return [];
  const zero = method.enabled && context.playZero;
  const repeat = method.enabled && context.playRepetition ? context.lastSpun : null;
  const fixedSet = base === method.fixedNumbers;
  const known = fixedSet ? playedFromFixedSet.get(base) : undefined;
  if (known && known.zero === zero && known.repeat === repeat) return known.numbers;
  const numbers: number[] = [];
  const add = (n: number) => {
    if (!numbers.includes(n)) numbers.push(n);
  };
  for (const n of base) add(n);
  if (zero) add(0);
  if (repeat !== null) add(repeat);
  if (fixedSet) {
    playedFromFixedSet.set(base, { zero, repeat, numbers });
    masksOfKeptLists.set(numbers, null);
  }
  return numbers;
}

/** Union of the numbers of the enabled methods. */
export function coveredNumbers(methods: Method[], context: PlayContext): Set<number> {
  const covered = new Set<number>();
  for (const method of methods) {
    if (method.enabled) for (const n of methodNumbers(method, context)) covered.add(n);
  }
  return covered;
}

/**
 * Flips one method and applies the exclusivity rules: at most one of Ravoline AI, SNIPER and one fixed set,
 * combined with any follow methods. Returns true when SNIPER's automatic mode must be switched off.
 */
export function toggleMethod(methods: Method[], index: number, lastSpun: number | null): boolean {
  const method = methods[index];
  if (!method) return false;
  method.enabled = !method.enabled;
  if (method.enabled && method.kind === 'suiveuse') method.followTarget = lastSpun;
  if (!method.enabled) return false;

  for (const other of methods) {
    if (other === method || !other.enabled) continue;
    const excluded = isAutresMethod(method)
      ? isAutresMethod(other) || isAi(other) || isSniper(other)
      : isSniper(method)
        ? isAi(other) || isAutresMethod(other)
        : isAi(method)
          ? isSniper(other) || isAutresMethod(other)
          : false;
    if (excluded) other.enabled = false;
  }
  // Left on, automatic targeting would enable SNIPER again at the next number.
  return isAutresMethod(method) || isAi(method);
}

/**
 * What the player is told when switching `name` on turned other things off: the methods switched off, then
 * what the engines turned off; null when it turned nothing off.
 */
export function switchNotice(name: string, methodsOff: readonly string[], alsoOff: readonly string[]): string | null {
  if (methodsOff.length === 0 && alsoOff.length === 0) return null;
  const methods = methodsOff.length === 0 ? [] : [`${methodsOff.join(', ')} désactivée${methodsOff.length > 1 ? 's' : ''}`];
  return `${name} activée : ${[...methods, ...alsoOff].join(', ')}`;
}

/**
 * Hit, miss and gap bookkeeping of one method on a spin that is not paused: `played` are the numbers it staked
 * on, `base` its own numbers (a hit on an extra, the zero or the repetition, does not end its gap).
 */
export function countSpin(method: Method, n: number, played: readonly number[], base: readonly number[], gaps: GapCounters): void {
  const gap = gaps[method.name] ?? 0;
  if (played.length === 0) return;
  if (played.includes(n)) {
    method.hits += 1;
    if (base.includes(n)) {
      gaps[method.name] = 0;
      log.debug(() => `[WIN] ${method.name}: numéro ${n} dans numéros propres, écart reset`);
    } else {
      gaps[method.name] = gap + 1;
      log.debug(() => `[WIN-BONUS] ${method.name}: numéro ${n} via répétition/zéro, écart continue=${gap + 1}`);
    }
  } else {
    method.misses += 1;
    gaps[method.name] = gap + 1;
    log.debug(() => `[MISS] ${method.name}: numéro ${n} pas dans covered, écart=${gap + 1}`);
  }
}

/** Gap counters move on the base set only while play is paused. */
export function countPausedSpin(method: Method, n: number, base: number[], gaps: GapCounters): void {
  if (base.length === 0) return;
  gaps[method.name] = base.includes(n) ? 0 : (gaps[method.name] ?? 0) + 1;
}

export interface GapStats {
  currentGap: number;
  avgGap: number;
  maxGap: number;
  theo: number;
  actual: number;
  delta: number;
  hits: number;
  /** Counts of gaps 0 to 12 (12 holds every longer gap). */
  gapDist: number[];
}

/**
 * The methods whose numbers are replaced from spin to spin (the AI's, SNIPER's, a feature's) keep their gap in
 * the gap counters; a set that stays (a fixed set, the Suiveuse's neighbours) walks the history for it.
 */
export function countsOwnGap(method: Method): boolean {
  return isAi(method) || isSniper(method) || isFeatureKind(method.kind);
}

export function gapStats(method: Method, history: number[], context: PlayContext, gaps: GapCounters): GapStats {
  const numbers = new Set(methodNumbers(method, context));
  const theo = (numbers.size / 37) * 100;
  const gapDist = new Array<number>(13).fill(0);
  let hits = 0;
  let run = 0;
  let gapSum = 0;
  let gapCount = 0;
  let maxGap = 0;
  let previousHit = false;
  for (let i = history.length - 1; i >= 0; i--) {
    if (numbers.has(history[i])) {
      hits += 1;
      if (run > 0) {
        gapSum += run;
        gapCount += 1;
        maxGap = Math.max(maxGap, run);
        gapDist[Math.min(run, 12)] += 1;
      } else if (previousHit) {
        gapDist[0] += 1;
      }
      run = 0;
      previousHit = true;
    } else {
      run += 1;
      previousHit = false;
    }
  }
  const actual = history.length === 0 ? 0 : (hits / history.length) * 100;
  return {
    currentGap: countsOwnGap(method) ? (gaps[method.name] ?? 0) : run,
    avgGap: gapCount === 0 ? 0 : gapSum / gapCount,
    maxGap,
    theo,
    actual,
    delta: actual - theo,
    hits,
    gapDist,
  };
}

/** What a card or an alert shows of a method on every spin (the fields of `gapStats` it needs). */
export type Glance = Pick<GapStats, 'actual' | 'delta' | 'theo' | 'currentGap'>;

/** Answers what `gapStats` answers; the session's kept statistics (methodStats.ts) are one. */
export type StatsOf = (method: Method, history: number[], context: PlayContext, gaps: GapCounters) => GapStats;

export type Trend = 'up' | 'down' | 'neutral';

export interface RecentPerformance {
  hits: number;
  total: number;
  pct: number;
  trend: Trend;
}

/** 1 for each pocket of `numbers`; kept with the lists that `methodNumbers` keeps. */
export function pocketMask(numbers: readonly number[]): Uint8Array {
  const kept = masksOfKeptLists.get(numbers);
  if (kept) return kept;
  const covered = new Uint8Array(37);
  for (const n of numbers) if (n >= 0 && n <= 36) covered[n] = 1;
  if (kept === null) masksOfKeptLists.set(numbers, covered);
  return covered;
}

/**
 * The gap the views show, as `gapStats` counts it: the misses since the newest number the set covers (the
 * whole history while none), or the kept counter of the kinds that count their own. A walk back to the last
 * hit, so the detector can rank every method on every spin without the full statistics.
 */
export function currentGap(method: Method, history: readonly number[], covered: Uint8Array, gaps: GapCounters): number {
  if (countsOwnGap(method)) return gaps[method.name] ?? 0;
  let run = 0;
  while (run < history.length && covered[history[run]] !== 1) run += 1;
  return run;
}

export function recentPerformance(
  method: Method,
  history: number[],
  context: PlayContext,
  window = 30,
  covered: Uint8Array = pocketMask(methodNumbers(method, context)),
): RecentPerformance {
  const total = Math.min(history.length, window);
  if (total === 0) return { hits: 0, total: 0, pct: 0, trend: 'neutral' };
  // One pass over the window, the newer half and the older half counted apart; the detector runs this
  // for every method on every spin.
  const half = Math.floor(total / 2);
  let newerHits = 0;
  let olderHits = 0;
  for (let i = 0; i < total; i++) {
    if (covered[history[i]] === 1) {
      if (i < half) newerHits += 1;
      else olderHits += 1;
    }
  }
  const hits = newerHits + olderHits;
  let trend: Trend = 'neutral';
  if (half > 2) {
    const p1 = (newerHits / half) * 100;
    const p2 = (olderHits / (total - half)) * 100;
    if (p1 > p2 + 5) trend = 'up';
    else if (p2 > p1 + 5) trend = 'down';
  }
  return { hits, total, pct: (hits / total) * 100, trend };
}

export type SizeFilter = 'all' | '13' | '18';

export interface DetectorEntry {
  method: Method;
  perf: RecentPerformance;
  currentGap: number;
  score: number;
}

/** Spins the detector waits for before it ranks anything. */
export const DETECTOR_MIN_SPINS = 5;

/** Ranking of the fixed sets by recent hit rate, edge over chance and waiting gap, best first. */
export function detectorRanking(
  methods: Method[],
  history: number[],
  context: PlayContext,
  gaps: GapCounters,
  filter: SizeFilter,
  window: number,
): DetectorEntry[] {
  if (history.length < DETECTOR_MIN_SPINS) return [];
  const byName = new Map<string, Method>();
  for (const method of methods) {
    if (!isAutresMethod(method)) continue;
    if (filter === '13' && method.kind !== 'fixed13') continue;
    if (filter === '18' && method.kind !== 'fixed18') continue;
    if (!byName.has(method.name) || method.fromFirebase) byName.set(method.name, method);
  }
  const entries = [...byName.values()].map((method) => {
    const numbers = methodNumbers(method, context);
    const covered = pocketMask(numbers);
    const perf = recentPerformance(method, history, context, window, covered);
    const gap = currentGap(method, history, covered, gaps);
    const theo = (numbers.length / 37) * 100;
    const delta = perf.pct - theo;
    const trendBonus = perf.trend === 'up' ? 5 : perf.trend === 'down' ? -3 : 0;
    const score = perf.pct + (delta > 0 ? delta * 2 : delta) + Math.min(gap * 2, 20) + trendBonus;
    return { method, perf, currentGap: gap, score };
  });
  return entries.sort((a, b) => b.score - a.score);
}

/** A method of the fixed-method view's pages: the fixed sets and the Suiveuse (the others have tabs of their own). */
export function isListed(method: Method): boolean {
  return isAutresMethod(method) || method.kind === 'suiveuse';
}

/** A method's hit rate over the history and its distance to chance, in percent. */
export interface HitRate {
  actual: number;
  delta: number;
}

/** The methods of the fixed-method view with their hit rates, best delta over chance first. */
export function fixedViewMethods(methods: Method[], rateOf: (method: Method) => HitRate): { method: Method; rate: HitRate }[] {
  return methods
    .filter(isListed)
    .map((method) => ({ method, rate: rateOf(method) }))
    .sort((a, b) => b.rate.delta - a.rate.delta);
}

/** A method card finds its method by id for cloud methods, by name for the others. */
export function findMethodIndex(methods: Method[], method: Pick<Method, 'name' | 'id' | 'fromFirebase'>): number {
  if (method.fromFirebase && method.id) return methods.findIndex((m) => m.fromFirebase && m.id === method.id);
  return methods.findIndex((m) => !m.fromFirebase && m.name === method.name);
}

/** A document of the shared cloud method list: its id and its fields. */
export interface CloudMethodDoc {
  id: string;
  [field: string]: unknown;
}

function pocketNumbers(value: unknown, limit = Infinity): number[] {
  if (!Array.isArray(value)) return [];
  return value.filter((n): n is number => Number.isInteger(n) && n >= 0 && n <= 36).slice(0, limit);
}

function cloudMethodFrom(doc: CloudMethodDoc, existing: Method | undefined): Method {
  const fixedNumbers = pocketNumbers(doc.fixedNumbers);
  // A cloud method is a fixed set: a kind that is not one reads as none.
  const kind = typeof doc.kind === 'string' && isFixedKind(doc.kind) ? doc.kind : fixedNumbers.length <= 13 ? 'fixed13' : 'fixed18';
  return {
    name: typeof doc.name === 'string' && doc.name !== '' ? doc.name : doc.id,
    kind,
    fixedNumbers,
    enabled: existing ? existing.enabled : doc.enabledDefault === true,
    hits: existing?.hits ?? 0,
    misses: existing?.misses ?? 0,
    stakeSpent: existing?.stakeSpent ?? 0,
    followTarget: existing?.followTarget ?? null,
    currentGap: 0,
    maxGap: 0,
    lastHitTour: 0,
    id: doc.id,
    fromFirebase: true,
  };
}

/**
 * Merges a delivery of the cloud method list. The list is replaced only when the set of ids changed (or it held
 * no cloud method yet); returns null when it stays as it is.
 */
export function mergeCloudMethods(methods: Method[], docs: CloudMethodDoc[]): Method[] | null {
  const current = methods.filter((m) => m.fromFirebase);
  const currentIds = new Set(current.map((m) => m.id));
  const newIds = new Set(docs.map((d) => d.id));
  const idsChanged =
    docs.some((d) => !currentIds.has(d.id)) || current.some((m) => m.id === undefined || !newIds.has(m.id));
  if (current.length > 0 ? !idsChanged : docs.length === 0) return null;

  const byId = new Map(current.map((m) => [m.id, m]));
  const merged = [...methods.filter((m) => !m.fromFirebase), ...docs.map((d) => cloudMethodFrom(d, byId.get(d.id)))];
  let keptAutres = false;
  for (const method of merged) {
    if (!method.enabled || !isAutresMethod(method)) continue;
    if (keptAutres) method.enabled = false;
    keptAutres = true;
  }
  log.info('[Ravoline] Firebase methods updated:', docs.length, 'methods (preserved enabled states)');
  return merged;
}

/** The saved form of a method, keys in their stored order. */
export function savedMethod(method: Method): Record<string, unknown> {
  return {
    name: method.name,
    kind: method.kind,
    fixedNumbers: method.fixedNumbers.slice(0, 37),
    enabled: method.enabled,
    hits: method.hits,
    misses: method.misses,
    stakeSpent: method.stakeSpent,
    followTarget: method.followTarget,
    currentGap: method.currentGap,
    maxGap: method.maxGap,
    lastHitTour: method.lastHitTour,
    ...(method.id !== undefined ? { id: method.id } : {}),
    ...(method.fromFirebase !== undefined ? { fromFirebase: method.fromFirebase } : {}),
    ...(method.maxNumbers !== undefined ? { maxNumbers: method.maxNumbers } : {}),
  };
}

type SavedRecord = Record<string, unknown>;

const numberOr = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

/** A saved method's values laid over a method; name and kind stay those of the method. */
function withSaved(method: Method, saved: SavedRecord): Method {
  const target = saved.followTarget;
  return {
    ...method,
    fixedNumbers: Array.isArray(saved.fixedNumbers) ? pocketNumbers(saved.fixedNumbers, 37) : method.fixedNumbers,
    enabled: saved.enabled === true,
    hits: numberOr(saved.hits, 0),
    misses: numberOr(saved.misses, 0),
    stakeSpent: numberOr(saved.stakeSpent, 0),
    followTarget: Number.isInteger(target) && (target as number) >= 0 && (target as number) <= 36 ? (target as number) : null,
    currentGap: numberOr(saved.currentGap, 0),
    maxGap: numberOr(saved.maxGap, 0),
    lastHitTour: numberOr(saved.lastHitTour, 0),
    ...(typeof saved.maxNumbers === 'number' ? { maxNumbers: saved.maxNumbers } : {}),
    ...(typeof saved.id === 'string' ? { id: saved.id } : {}),
  };
}

/**
 * The built-in list (with the methods the feature engines bring) with the saved methods laid over it (by name,
 * or by kind for the generated and follow methods), then the saved cloud methods appended. Two or more enabled
 * fixed sets come back all disabled.
 */
export function restoreMethods(saved: unknown, featureMethods: readonly BuiltinMethod[] = []): Method[] {
  const records = (Array.isArray(saved) ? saved : []).filter(
    (r): r is SavedRecord => typeof r === 'object' && r !== null && typeof (r as SavedRecord).name === 'string',
  );
  const local = records.filter((r) => r.fromFirebase !== true);
  const methods = initialMethods(featureMethods).map((method) => {
    const match =
      local.find((r) => r.name === method.name) ??
      (method.kind !== 'fixed13' ? local.find((r) => r.kind === method.kind) : undefined);
    return match ? withSaved(method, match) : method;
  });
  for (const record of records.filter((r) => r.fromFirebase === true)) {
    const kind = typeof record.kind === 'string' && isFixedKind(record.kind) ? record.kind : 'fixed13';
    methods.push({ ...withSaved(blankMethod(record.name as string, kind), record), fromFirebase: true });
  }

  const enabledFixed = methods.filter((m) => m.enabled && isAutresMethod(m));
  if (enabledFixed.length > 1) for (const method of enabledFixed) method.enabled = false;
  return methods;
}
