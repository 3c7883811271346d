import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import {
  type Method,
  type PlayContext,
  detectorRanking,
  gapStats,
  initialMethods,
  mergeCloudMethods,
  methodBaseNumbers,
  methodNumbers,
  recentPerformance,
  restoreMethods,
  toggleMethod,
} from './methods';
import { SUIVEUSE_PRO_METHOD } from '../suiveuse/record';

beforeAll(() => setLogSink(null));

/** The methods the feature engines bring: Suiveuse Pro. */
const FEATURE_METHODS = [SUIVEUSE_PRO_METHOD];

const context = (over: Partial<PlayContext> = {}): PlayContext => ({
  playZero: true,
  playRepetition: true,
  lastSpun: null,
  ...over,
});
const byName = (methods: Method[], name: string) => methods.find((m) => m.name === name)!;
const indexOf = (methods: Method[], name: string) => methods.findIndex((m) => m.name === name);
const sorted = (numbers: readonly number[]) => [...numbers].sort((a, b) => a - b);

describe('built-in list', () => {
  const methods = initialMethods(FEATURE_METHODS);

  // 4 generated and follow methods, 20 wheel windows, the 24 other named sets and the 100 ranked sets.
  it('holds 148 disabled methods in their order', () => {
    expect(methods).toHaveLength(148);
    expect(methods.slice(0, 5).map((m) => [m.name, m.kind])).toEqual([
      ['Ravoline AI', 'fixedAI'],
      ['SNIPER', 'sniperAI'],
      ['Suiveuse Pro', 'suiveusePro'],
      ['Suiveuse', 'suiveuse'],
      ['Diamant Zéro', 'fixed13'],
    ]);
    expect(methods.map((m) => m.name).slice(23, 26)).toEqual(['Stellar 5', 'Aurora X', 'Nova Prime']);
    expect(methods.at(-1)!.name).toBe('PI-100');
    expect(methods.every((m) => !m.enabled && m.hits === 0 && m.stakeSpent === 0)).toBe(true);
    expect(new Set(methods.map((m) => m.name)).size).toBe(148);
  });

  it('builds the wheel windows from the wheel order', () => {
    expect(byName(methods, 'Diamant Zéro').fixedNumbers).toEqual([0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13]);
    expect(byName(methods, 'Tiers Pro').fixedNumbers[0]).toBe(27);
    expect(byName(methods, 'Stellar 5').fixedNumbers).toEqual([5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18, 29, 7]);
  });

  it('keeps the given twelve-number rows and valid data in all hundred', () => {
    expect(byName(methods, 'PI-1').fixedNumbers).toEqual([6, 7, 8, 12, 15, 16, 17, 21, 25, 26, 28, 31]);
    expect(byName(methods, 'PI-2').fixedNumbers).toEqual([2, 4, 5, 11, 13, 14, 15, 16, 21, 27, 32, 36]);
    expect(byName(methods, 'RN-3').fixedNumbers).toEqual([9, 11, 18, 22, 23, 24, 28, 29, 30, 31, 32, 36]);
    expect(byName(methods, 'PM-4').fixedNumbers).toEqual([2, 4, 8, 9, 11, 16, 19, 24, 27, 28, 33, 34]);
    expect(byName(methods, 'PI-100').fixedNumbers).toEqual([1, 5, 14, 15, 18, 22, 24, 25, 27, 31, 32, 36]);
    const ranked = methods.slice(48);
    expect(ranked.map((m) => m.name.split('-')[1])).toEqual(Array.from({ length: 100 }, (_, i) => String(i + 1)));
    for (const m of ranked) {
      expect(m.name).toMatch(/^(PI|RN|PM)-\d+$/);
      expect(m.fixedNumbers).toHaveLength(12);
      expect(new Set(m.fixedNumbers).size).toBe(12);
      expect(m.fixedNumbers).toEqual(sorted(m.fixedNumbers));
      expect(m.fixedNumbers.every((n) => n >= 1 && n <= 36)).toBe(true);
    }
  });
});

describe('numbers a method plays', () => {
  it('adds zero and the repetition only once the method is enabled', () => {
    const douzaine = byName(initialMethods(FEATURE_METHODS), 'Douzaine Or');
    const ctx = context({ lastSpun: 17 });
    expect(methodNumbers(douzaine, ctx)).toEqual(douzaine.fixedNumbers);
    douzaine.enabled = true;
    expect(sorted(methodNumbers(douzaine, ctx))).toEqual([0, ...douzaine.fixedNumbers, 17]);
  });

  it("follows every change of the extras and of the set, though each set's answer is kept between redraws", () => {
    const douzaine = byName(initialMethods(FEATURE_METHODS), 'Douzaine Or');
    const base = douzaine.fixedNumbers;
    // One method through a sequence of changes, in order: each answer must be worked out again, not kept.
    const steps: { change: () => void; ctx: Partial<PlayContext>; extras: number[] }[] = [
      { change: () => {}, ctx: { lastSpun: 17 }, extras: [] },
      { change: () => (douzaine.enabled = true), ctx: { lastSpun: 17 }, extras: [0, 17] },
      { change: () => {}, ctx: { lastSpun: 18 }, extras: [0, 18] },
      { change: () => {}, ctx: { lastSpun: 18, playZero: false }, extras: [18] },
      { change: () => {}, ctx: { lastSpun: 18, playZero: false, playRepetition: false }, extras: [] },
      { change: () => {}, ctx: { lastSpun: base[0] }, extras: [0] },
      { change: () => (douzaine.fixedNumbers = [4, 4, 9]), ctx: { lastSpun: 9 }, extras: [0] },
      { change: () => (douzaine.enabled = false), ctx: { lastSpun: 9 }, extras: [] },
    ];
    for (const [i, { change, ctx, extras }] of steps.entries()) {
      change();
      const numbers = methodNumbers(douzaine, context(ctx));
      const unique = [...new Set(douzaine.fixedNumbers)];
      expect(sorted(numbers), `step ${i}`).toEqual(sorted([...unique, ...extras.filter((n) => !unique.includes(n))]));
    }
  });

  it('plays nothing for a Suiveuse without a target, and the neighbourhood with one', () => {
    const methods = initialMethods(FEATURE_METHODS);
    toggleMethod(methods, indexOf(methods, 'Suiveuse'), null);
    const suiveuse = byName(methods, 'Suiveuse');
    expect(suiveuse.followTarget).toBeNull();
    expect(methodBaseNumbers(suiveuse)).toEqual([]);
    suiveuse.followTarget = 26;
    // 26 is the last pocket: the window wraps to the start of the wheel and already holds 0.
    expect(methodBaseNumbers(suiveuse)).toEqual([29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21]);
    suiveuse.followTarget = 13;
    expect(methodBaseNumbers(suiveuse)).toHaveLength(14);
  });
});

describe('exclusivity', () => {
  it('enabling a fixed set leaves it alone with the follow methods and switches SNIPER auto off', () => {
    const methods = initialMethods(FEATURE_METHODS);
    for (const name of ['Colonne Beta', 'SNIPER', 'Suiveuse', 'Suiveuse Pro']) byName(methods, name).enabled = true;
    const autoOff = toggleMethod(methods, indexOf(methods, 'Colonne Alpha'), 4);
    expect(methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Suiveuse Pro', 'Suiveuse', 'Colonne Alpha']);
    expect(autoOff).toBe(true);
  });

  it.each([
    ['SNIPER', ['Ravoline AI', 'Douzaine Or'], ['SNIPER']],
    ['Ravoline AI', ['SNIPER', 'Douzaine Or'], ['Ravoline AI']],
    ['Suiveuse', ['SNIPER'], ['SNIPER', 'Suiveuse']],
  ])('enabling %s with %j enabled leaves %j', (name, before, after) => {
    const methods = initialMethods(FEATURE_METHODS);
    for (const other of before) byName(methods, other).enabled = true;
    toggleMethod(methods, indexOf(methods, name), 5);
    expect(methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(after);
  });

  it('disabling touches nothing else', () => {
    const methods = initialMethods(FEATURE_METHODS);
    byName(methods, 'Suiveuse').enabled = true;
    byName(methods, 'Douzaine Or').enabled = true;
    expect(toggleMethod(methods, indexOf(methods, 'Douzaine Or'), null)).toBe(false);
    expect(methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Suiveuse']);
  });
});

describe('gap statistics', () => {
  it('counts two hits in a row as a block-0 gap and the trailing miss as the current gap', () => {
    const only5: Method = { ...initialMethods(FEATURE_METHODS)[10], fixedNumbers: [5], enabled: false };
    // Oldest to newest 5, 5, 7; the history is newest first.
    const stats = gapStats(only5, [7, 5, 5], context(), {});
    expect(stats).toMatchObject({ hits: 2, avgGap: 0, maxGap: 0, currentGap: 1 });
    expect(stats.gapDist[0]).toBe(1);
    expect(stats.gapDist.slice(1).every((c) => c === 0)).toBe(true);
    expect(stats.theo).toBeCloseTo(100 / 37);
    expect(stats.actual).toBeCloseTo(200 / 3);
  });

  it('groups long gaps in the 12+ bucket', () => {
    const only0: Method = { ...initialMethods(FEATURE_METHODS)[10], fixedNumbers: [0] };
    const history = [0, ...new Array(15).fill(1), 0, 1, 1, 0];
    const stats = gapStats(only0, history, context(), {});
    expect(stats.gapDist[12]).toBe(1);
    expect(stats.gapDist[2]).toBe(1);
    expect(stats).toMatchObject({ maxGap: 15, avgGap: 8.5, currentGap: 0 });
  });

  it('reads the counter for the generated methods', () => {
    const ai = initialMethods(FEATURE_METHODS)[0];
    expect(gapStats(ai, [1, 2, 3], context(), { 'Ravoline AI': 7 }).currentGap).toBe(7);
  });
});

describe('recent performance and detector', () => {
  const only1To12: Method = { ...initialMethods(FEATURE_METHODS)[0], name: 'X', kind: 'fixed13', fixedNumbers: [1] };

  it('compares the newer half of the window with the older one', () => {
    // Newest 4 all hits, older 4 all misses.
    expect(recentPerformance(only1To12, [1, 1, 1, 1, 2, 2, 2, 2], context(), 30)).toEqual({
      hits: 4,
      total: 8,
      pct: 50,
      trend: 'up',
    });
    expect(recentPerformance(only1To12, [2, 2, 2, 2, 1, 1, 1, 1], context(), 30).trend).toBe('down');
    expect(recentPerformance(only1To12, [1, 2, 1, 2, 1], context(), 30).trend).toBe('neutral');
    expect(recentPerformance(only1To12, [], context(), 30)).toEqual({ hits: 0, total: 0, pct: 0, trend: 'neutral' });
  });

  it('waits for five numbers, then ranks one method per name with the cloud copy winning', () => {
    const methods = initialMethods(FEATURE_METHODS);
    expect(detectorRanking(methods, [1, 2, 3, 4], context(), {}, 'all', 30)).toEqual([]);
    const cloud: Method = { ...byName(methods, 'Douzaine Or'), fixedNumbers: [30], fromFirebase: true, id: 'c1' };
    const ranking = detectorRanking([...methods, cloud], [30, 30, 30, 30, 30], context(), {}, 'all', 30);
    const douzaines = ranking.filter((e) => e.method.name === 'Douzaine Or');
    expect(douzaines).toHaveLength(1);
    expect(douzaines[0].method.fromFirebase).toBe(true);
    expect(ranking[0].method.name).toBe('Douzaine Or');
    expect(ranking.some((e) => e.method.name === 'Ravoline AI' || e.method.name === 'SNIPER')).toBe(false);
    expect(detectorRanking(methods, [1, 2, 3, 4, 5], context(), {}, '18', 30)).toEqual([]);
  });

  it('shows each method\'s gap as the full statistics count it, the zero and repetition extras included', () => {
    const methods = initialMethods(FEATURE_METHODS);
    let seed = 11;
    const history = Array.from({ length: 60 }, () => (seed = (seed * 16807) % 2147483647) % 37);
    for (const ctx of [context({ lastSpun: history[0] }), context({ playZero: false, playRepetition: false })]) {
      for (const entry of detectorRanking(methods, history, ctx, {}, 'all', 30)) {
        expect(entry.currentGap, entry.method.name).toBe(gapStats(entry.method, history, ctx, {}).currentGap);
      }
    }
  });
});

describe('cloud methods', () => {
  it('keeps only pocket numbers and picks the kind from the count', () => {
    const merged = mergeCloudMethods(initialMethods(FEATURE_METHODS), [{ id: 'm1', fixedNumbers: [3, 'x', 40, 12] }])!;
    expect(merged.at(-1)).toMatchObject({ name: 'm1', kind: 'fixed13', fixedNumbers: [3, 12], fromFirebase: true, enabled: false });
    const big = mergeCloudMethods(initialMethods(FEATURE_METHODS), [{ id: 'm2', name: 'Large', fixedNumbers: Array.from({ length: 18 }, (_, i) => i) }])!;
    expect(big.at(-1)!.kind).toBe('fixed18');
  });

  it('replaces the cloud part only when the ids change, keeping enabled states and counters', () => {
    const first = mergeCloudMethods(initialMethods(FEATURE_METHODS), [{ id: 'a', name: 'A', fixedNumbers: [1], enabledDefault: true }])!;
    byName(first, 'A').hits = 4;
    expect(mergeCloudMethods(first, [{ id: 'a', name: 'Renamed', fixedNumbers: [2] }])).toBeNull();
    const second = mergeCloudMethods(first, [
      { id: 'a', name: 'A', fixedNumbers: [1] },
      { id: 'b', name: 'B', fixedNumbers: [2], enabledDefault: true },
    ])!;
    expect(second.filter((m) => m.fromFirebase).map((m) => [m.name, m.enabled, m.hits])).toEqual([
      ['A', true, 4],
      // Only the first enabled fixed set stays enabled.
      ['B', false, 0],
    ]);
    expect(second).toHaveLength(150);
  });

  it('an empty delivery changes nothing without cloud methods and removes them otherwise', () => {
    expect(mergeCloudMethods(initialMethods(FEATURE_METHODS), [])).toBeNull();
    const withCloud = mergeCloudMethods(initialMethods(FEATURE_METHODS), [{ id: 'a', fixedNumbers: [1] }])!;
    expect(mergeCloudMethods(withCloud, [])).toHaveLength(148);
  });
});

describe('restoring saved methods', () => {
  it('lays saved values over the built-in list and appends the saved cloud methods', () => {
    const methods = restoreMethods([
      { name: 'Douzaine Or', kind: 'fixed13', fixedNumbers: [1, 2], enabled: true, hits: 3, misses: 1, stakeSpent: 12.5 },
      { name: 'Old AI name', kind: 'fixedAI', fixedNumbers: [7, 8], enabled: false, maxNumbers: 17 },
      { name: 'Cloud', kind: 'fixed18', fixedNumbers: [5], enabled: false, id: 'c', fromFirebase: true },
      'garbage',
    ], FEATURE_METHODS);
    expect(methods).toHaveLength(149);
    expect(byName(methods, 'Douzaine Or')).toMatchObject({ fixedNumbers: [1, 2], enabled: true, hits: 3, stakeSpent: 12.5 });
    expect(byName(methods, 'Ravoline AI')).toMatchObject({ kind: 'fixedAI', fixedNumbers: [7, 8], maxNumbers: 17 });
    expect(methods.at(-1)).toMatchObject({ name: 'Cloud', id: 'c', fromFirebase: true, kind: 'fixed18' });
  });

  it('disables every fixed set when two or more come back enabled', () => {
    const methods = restoreMethods([
      { name: 'Ravoline AI', kind: 'fixedAI', enabled: true },
      { name: 'Douzaine Or', kind: 'fixed13', enabled: true },
      { name: 'Colonne Alpha', kind: 'fixed13', enabled: true },
      { name: 'Suiveuse', kind: 'suiveuse', enabled: true },
    ], FEATURE_METHODS);
    expect(methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['Ravoline AI', 'Suiveuse']);
  });
});
