// The Ravoline AI on the main screen: "Lancer IA", the count, "IA Auto", the learning and the strategy, played
// through the session.
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setDebugLogging, setLogSink } from '../../log';
import { openScreen, quietGame } from '../testing/screen';

let lines: string[] = [];
beforeAll(() => setLogSink((_, args) => lines.push(args.map(String).join(' '))));
afterEach(() => {
  lines = [];
  setDebugLogging(false);
});
const logged = (start: string) => lines.filter((l) => l.startsWith(start));

describe('"Lancer IA"', () => {
  it('does nothing under 5 numbers, then plays the count with 0 first, SNIPER left on', async () => {
    const { session, actions, method, enable, play, s } = await openScreen();
    await session.startNewGame(quietGame({ playZero: true }));
    const initial = [...method('Ravoline AI').fixedNumbers];
    await play(30, 8, 2, 25);
    actions.ai!.generate();
    expect(logged('[Ravoline] Ajoute au moins 5 spins.')).toHaveLength(1);
    expect(method('Ravoline AI')).toMatchObject({ fixedNumbers: initial, enabled: false });

    enable('SNIPER');
    await play(17);
    const saves = s.refreshCounter;
    actions.ai!.generate();
    const ai = method('Ravoline AI');
    expect(ai.fixedNumbers).toHaveLength(13);
    expect(ai.fixedNumbers[0]).toBe(0);
    expect(ai).toMatchObject({ enabled: true, maxNumbers: 13 });
    expect(method('SNIPER').enabled).toBe(true);
    expect(s.refreshCounter).toBe(saves + 1);
    expect(logged('[Ravoline AI] Smart AI generated:')).toEqual([`[Ravoline AI] Smart AI generated: ${ai.fixedNumbers.join(', ')}`]);
    expect(logged('[Ravoline AI] Analysis:')).toHaveLength(1);
    expect(logged('[Ravoline V5] 13 nums | ⚖️BAL | Qualité:')).toHaveLength(1);

    // The count cycles 13 → 17 → 24 → 13 and is the method's maxNumbers at once.
    const counts = [17, 24, 13, 17].map(() => {
      actions.ai!.cycleCount();
      return method('Ravoline AI').maxNumbers;
    });
    expect(counts).toEqual([17, 24, 13, 17]);
    actions.ai!.generate();
    expect(method('Ravoline AI').fixedNumbers).toHaveLength(17);
  });

  it('waits while a spin or another generator runs', async () => {
    const { session, actions, method, play, s } = await openScreen();
    await session.startNewGame(quietGame());
    await play(1, 2, 3, 4, 5);
    s.busy = true;
    actions.ai!.generate();
    expect(method('Ravoline AI').enabled).toBe(false);
    s.busy = false;
  });
});

describe('"IA Auto"', () => {
  it('generates again every 10 numbers of the session, also once the history stops at its limit', async () => {
    const { session, actions, play, view } = await openScreen();
    await session.startNewGame(quietGame({ maxHistorySize: 30 }));
    actions.ai!.toggleAuto();
    expect(view('ai')).toMatchObject({ auto: true, count: 13 });
    await play(...Array.from({ length: 45 }, (_, i) => (i * 5) % 37));
    expect(logged('[Ravoline AI] Smart AI generated:')).toHaveLength(4);
  });
});

describe('the weight learning', () => {
  const weightsIn = (line: string) =>
    Object.fromEntries([...line.matchAll(/(\w+):([\d.]+)\(ema:(-?[\d.]+)\)/g)].map(([, s, w, e]) => [s, { weight: Number(w), ema: Number(e) }]));

  it('learns from each number, up on a hit and down on a miss, and starts again from the base weights after a reset', async () => {
    const { session, actions, method, play, view } = await openScreen();
    await session.startNewGame(quietGame());
    await play(30, 8, 2, 25, 17);
    actions.ai!.setLearning(true);
    actions.ai!.generate();
    expect(logged('[Ravoline V5]').at(-1)).toMatch(/📚ON$/);
    setDebugLogging(true);

    // 17, the newest number, is played for REP (among others).
    expect(method('Ravoline AI').fixedNumbers).toContain(17);
    await play(17);
    const afterHit = weightsIn(logged('[LEARNING] EMA Weights:').at(-1)!);
    expect(afterHit.REP).toEqual({ weight: 11.2, ema: 0.15 });
    expect(Object.values(afterHit).every((w) => w.ema >= 0)).toBe(true);

    const missed = [...Array(37).keys()].find((n) => !method('Ravoline AI').fixedNumbers.includes(n))!;
    await play(missed);
    const afterMiss = weightsIn(logged('[LEARNING] EMA Weights:').at(-1)!);
    expect(afterMiss.REP.ema).toBeCloseTo(0.15 * -0.3 + 0.85 * 0.15, 2);
    expect(afterMiss.REP.weight).toBeLessThan(11.2);

    actions.ai!.resetWeights();
    expect(logged('[LEARNING] Weights reset to defaults')).toHaveLength(1);
    actions.ai!.generate();
    await play(method('Ravoline AI').fixedNumbers.find((n) => n === session.state.lastSpun)!);
    expect(weightsIn(logged('[LEARNING] EMA Weights:').at(-1)!).REP).toEqual({ weight: 11.2, ema: 0.15 });
    expect(view('ai').learning).toBe(true);
  });
});

describe('the strategy switch', () => {
  it('counts a win on a number back after more than 40 spins, so three losses lead to "dormant"', async () => {
    const { session, actions, method, enable, play, view } = await openScreen();
    await session.startNewGame(quietGame());
    // 45 numbers without 7; 11 is among the newest 20.
    await play(...Array.from({ length: 45 }, (_, i) => [1, 2, 3, 4, 5, 6, 11, 8, 9][i % 9]));
    const ai = method('Ravoline AI');
    ai.fixedNumbers = [7, 11];
    enable('Ravoline AI');
    await play(7, 11, 20, 21, 22);
    expect(view('ai')).toMatchObject({ strategy: 'dormant', strategyLabel: '💤DORM' });
    expect(logged('[Ravoline V5] ⚠️ Changement stratégie:')).toEqual(['[Ravoline V5] ⚠️ Changement stratégie: DORMANT']);
    // The strategy shows beside the quality of the next generation.
    actions.ai!.generate();
    expect(view('ai').quality?.label).toBeDefined();
    expect(logged('[Ravoline V5] 13 nums | 💤DORM')).toHaveLength(1);
  });
});
