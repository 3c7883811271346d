import { describe, expect, it } from 'vitest';
import { type Method, gapStats, initialMethods } from './methods';
import { createMethodStats, hitRateTest } from './methodStats';

/** A small seeded generator (mulberry32), so each game is the same on every run. */
function random(seed: number) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('per-method statistics kept spin by spin', () => {
  // `every`: a method is looked at every so many spins only, as when its statistics are shown now and then
  // (the walks start again after the spins nobody looked at).
  it.each([
    { seed: 1, limit: 30, spins: 400, every: 1 },
    { seed: 7, limit: 50, spins: 300, every: 1 },
    { seed: 42, limit: 500, spins: 700, every: 1 },
    { seed: 2024, limit: 5, spins: 200, every: 1 },
    { seed: 3, limit: 50, spins: 600, every: 7 },
    { seed: 11, limit: 500, spins: 900, every: 150 },
    // Without the repetition a fixed set's list stays the same from spin to spin.
    { seed: 5, limit: 50, spins: 400, every: 3, repetition: false },
  ])('equal the full walk after a random game (seed $seed, limit $limit, looked at every $every)', ({ seed, limit, spins, every, repetition = true }) => {
    const next = random(seed);
    const methods = initialMethods();
    const pick = (name: string) => methods.find((m) => m.name === name)!;
    const watched: Method[] = [pick('Douzaine Or'), pick('Finale Zéro'), pick('Voisins Max'), pick('PI-1'), pick('Ravoline AI')];
    pick('Douzaine Or').enabled = true;
    const game = { history: [] as number[], tour: 0, playZero: true, playRepetition: repetition, lastSpun: null as number | null, trackedNumbers: [] };
    const gaps = { 'Ravoline AI': 3 };
    const kept = createMethodStats(game);

    for (let spin = 0; spin < spins; spin++) {
      const roll = next();
      if (roll < 0.05 && game.history.length > 0) {
        game.history = game.history.slice(1);
        game.tour -= 1;
      } else if (roll < 0.06) {
        game.history = [];
      } else {
        const n = Math.floor(next() * 37);
        game.history = [n, ...game.history].slice(0, limit);
        game.tour += 1;
        game.lastSpun = n;
      }
      watched.forEach((method, i) => {
        if ((spin + i) % every !== 0) return;
        const full = gapStats(method, game.history, game, gaps);
        expect(kept.stats(method, game.history, game, gaps), `${method.name} after spin ${spin}`).toEqual(full);
        expect(kept.rate(method, game)).toEqual({ actual: full.actual, delta: full.delta });
        const { actual, delta, theo, currentGap } = full;
        expect(kept.glance(method, game, gaps)).toEqual({ actual, delta, theo, currentGap });
      });
    }
  });
});

describe("a method's hit rate against its theoretical one", () => {
  it.each([
    // 12 numbers: 10 hits in 50 spins is below the 32,4 % a fair wheel gives, but not far enough to say so.
    { hits: 10, spins: 50, numbers: 12, p: 0.069318445968735608, low: 12.347352666093918, high: 30.73263848108229 },
    { hits: 30, spins: 50, numbers: 12, p: 0.00010162591142607259, low: 48.375270593523304, high: 70.5980656907513 },
    // No hit yet: the interval still reaches above 0.
    { hits: 0, spins: 20, numbers: 1, p: 1, low: 0, high: 11.915783736096448 },
  ])('$hits hits in $spins spins on $numbers numbers', ({ hits, spins, numbers, p, low, high }) => {
    const test = hitRateTest(hits, spins, (numbers / 37) * 100)!;
    expect(test.pValue).toBeCloseTo(p, 10);
    expect(test.low).toBeCloseTo(low, 8);
    expect(test.high).toBeCloseTo(high, 8);
  });

  it('says nothing before the first spin', () => {
    expect(hitRateTest(0, 0, 30)).toBeNull();
  });
});
