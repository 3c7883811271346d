import { describe, expect, it } from 'vitest';
import { captureLog } from '../testing/log';
import { createNativeCache } from './nativeCache';
import { FakeClock, settle } from '../testing/fakes';
import { FakeNative } from '../testing/native';

const { lines } = captureLog({ debug: true });

const history = (length: number) => Array.from({ length }, (_, i) => (i * 5) % 37);

function setup() {
  const clock = new FakeClock();
  const native = new FakeNative();
  const cache = createNativeCache({ native, clock });
  const refresh = (length: number, capital = 250) => cache.refresh({ history: history(length), capital, chipValue: 0.5 });
  return { clock, native, cache, refresh };
}

describe('native refresh', () => {
  it.each([
    [9, []],
    [10, ['get_distance_heatmap']],
    [15, ['get_markov_predictions', 'get_distance_heatmap', 'get_advanced_predictions']],
    [20, ['get_markov_predictions', 'get_signature_predictions', 'get_distance_heatmap', 'get_advanced_predictions']],
    [50, ['get_markov_predictions', 'get_signature_predictions', 'get_distance_heatmap', 'detect_bias_full', 'get_advanced_predictions']],
  ])('with %i numbers asks for %j', async (length, names) => {
    const { native, refresh } = setup();
    refresh(length);
    await settle();
    expect(native.names()).toEqual(names);
  });

  it('sends the history newest first, and the advanced request with the capital, the chip, a quarter Kelly and 12 targets', async () => {
    const { native, cache, refresh } = setup();
    refresh(50, 312.5);
    await settle();
    const argsOf = (name: string) => native.calls.find((c) => c.name === name)!.args;
    expect(argsOf('get_markov_predictions')).toEqual({ history: history(50), count: 10 });
    expect(argsOf('get_signature_predictions')).toEqual({ history: history(50), count: 10 });
    expect(argsOf('detect_bias_full')).toEqual({ spins: history(50) });
    expect(argsOf('get_advanced_predictions')).toEqual({
      history: history(50),
      capital: 312.5,
      chipValue: 0.5,
      kellySafety: 0.25,
      targetCount: 12,
    });
    expect(cache.results.advanced?.recommended_numbers).toHaveLength(12);
    expect(cache.results.bias?.overall_bias).toBe('None');
    expect(lines()).toContain('[NATIF SIGNATURE] 1, 2, 3, 4, 5 | Avg dist: +4.5 | Cons: 35%');
  });

  it('refreshes at most once a second and never twice at a time', async () => {
    const { clock, native, cache, refresh } = setup();
    native.holding = true;
    refresh(20);
    await clock.advance(5000);
    refresh(21); // the first is still running
    expect(native.calls).toHaveLength(4);
    expect(cache.refreshing).toBe(true);

    native.release();
    await settle();
    expect(cache.refreshing).toBe(false);
    expect(cache.lastRefresh).toBe(clock.now());
    await clock.advance(999);
    refresh(22);
    expect(native.calls).toHaveLength(4);
    await clock.advance(1);
    refresh(23);
    expect(native.calls).toHaveLength(8);
  });

  it('keeps the previous answer of a failed call and logs the failure', async () => {
    const { clock, native, cache, refresh } = setup();
    refresh(50);
    await settle();
    const first = cache.results;
    const markov = first.markov;
    const advanced = first.advanced;

    native.failing = new Set(['get_markov_predictions', 'get_advanced_predictions', 'detect_bias_full', 'get_signature_predictions', 'get_distance_heatmap']);
    await clock.advance(1000);
    refresh(51);
    await settle();
    expect(cache.results.markov).toBe(markov);
    expect(cache.results.advanced).toBe(advanced);
    for (const label of ['[NATIF MARKOV] Error:', '[NATIF SIGNATURE] Error:', '[NATIF HEATMAP] Error:', '[NATIF] Bias detection error:', '[NATIF ADVANCED] Error:']) {
      expect(lines().some((l) => l.startsWith(label))).toBe(true);
    }
    // A failed refresh still counts as one: the next waits its second.
    expect(cache.lastRefresh).toBe(clock.now());
  });

  it('drops the answers asked before a reset', async () => {
    const { native, cache, refresh } = setup();
    native.holding = true;
    refresh(20);
    cache.reset();
    native.release();
    await settle();
    expect(cache.results.markov).toBeNull();
    expect(cache.refreshing).toBe(false);
    refresh(20);
    await settle();
    expect(cache.results.markov).not.toBeNull();
  });

  it('tells its listeners of each answer and keeps the Kelly slot for the Kelly sizing', async () => {
    const { cache, refresh } = setup();
    let told = 0;
    const stop = cache.onChange(() => (told += 1));
    refresh(15);
    await settle();
    expect(told).toBe(3);
    cache.setKelly({ recommended_bet: 1, kelly_fraction: 0.01, edge: 1, should_bet: true, bet_percentage: 1, max_safe_bet: 2 });
    expect(cache.results.kelly?.recommended_bet).toBe(1);
    stop();
    cache.setKelly(null);
    expect(told).toBe(4);
  });

  it('asks nothing without a native side', () => {
    const cache = createNativeCache({ native: null, clock: new FakeClock() });
    cache.refresh({ history: history(60), capital: 1, chipValue: 1 });
    cache.historyChanged(history(60));
    expect(cache.refreshing).toBe(false);
  });
});

describe('statistics refresh', () => {
  it('asks 100 ms after the last change of a non-empty history of at least 5 numbers', async () => {
    const { clock, native, cache } = setup();
    expect(cache.stats.sectorStats.voisins).toEqual({ hits: 0, total: 17, pct: 0, expected: 45.9, deviation: 0 });
    cache.historyChanged(history(4));
    await clock.advance(200);
    expect(native.calls).toHaveLength(0);

    cache.historyChanged(history(5));
    await clock.advance(60);
    cache.historyChanged(history(6)); // restarts the wait
    await clock.advance(60);
    expect(native.calls).toHaveLength(0);
    await clock.advance(40);
    expect(native.calls).toEqual([{ name: 'calculate_all_stats', args: { history: history(6) } }]);
    expect(cache.stats.hotNumbers).toEqual([0]);
    expect(cache.stats.numberGaps).toHaveLength(37);

    cache.historyChanged(history(7));
    cache.historyChanged([]); // an empty history cancels the wait
    await clock.advance(200);
    expect(native.calls).toHaveLength(1);
  });

  it('keeps the answer of the latest request only, and the previous values on a failure', async () => {
    const { clock, native, cache } = setup();
    native.holding = true;
    cache.historyChanged([1, 2, 3, 4, 5]);
    await clock.advance(100);
    cache.historyChanged([9, 2, 3, 4, 5]);
    await clock.advance(100);
    native.release();
    await settle();
    expect(cache.stats.hotNumbers).toEqual([9]);

    native.failing.add('calculate_all_stats');
    cache.historyChanged([8, 9, 2, 3, 4, 5]);
    await clock.advance(100);
    expect(cache.stats.hotNumbers).toEqual([9]);
    expect(lines().some((l) => l.startsWith('[NATIF STATS] Error:'))).toBe(true);
  });

  it('flags 13 dormant numbers', async () => {
    const { clock, native, cache } = setup();
    native.answers.calculate_all_stats = (args) => ({
      ...DEFAULT_STATS(args),
      dormant_numbers: Array.from({ length: 13 }, (_, i) => i),
    });
    cache.historyChanged(history(30));
    await clock.advance(100);
    expect(cache.stats.manyDormant).toBe(true);
  });
});

const DEFAULT_STATS = new FakeNative().answers.calculate_all_stats!;
