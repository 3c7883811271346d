import { get } from 'svelte/store';
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { wheelOrder } from '../../wheel';
import { createSession } from '../session/session';
import { type SimulationView, createSimulation, drawNumber, standardNormal, winRate } from './simulation';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { openScreen, quietGame } from '../testing/screen';

beforeAll(() => setLogSink(null));

function setup(random = seededRandom(7)) {
  const clock = new FakeClock();
  const played: number[] = [];
  let paused = false;
  let busy = false;
  let sniperOn = 0;
  const simulation = createSimulation({
    isPaused: () => paused,
    onNumber: async (n) => {
      if (!busy) played.push(n);
    },
    playSniper: () => (sniperOn += 1),
    clock,
    random,
  });
  const views: SimulationView[] = [];
  simulation.subscribe((view) => views.push(view));
  return {
    simulation,
    clock,
    played,
    views,
    view: () => get(simulation),
    pause: () => (paused = true),
    setBusy: (value: boolean) => (busy = value),
    sniperStarts: () => sniperOn,
  };
}

describe('the simulated spins', () => {
  it('plays one number per interval until the count, then stops by itself', async () => {
    const { simulation, clock, played, view, sniperStarts } = setup();
    simulation.setInterval(10);
    simulation.start();
    expect(sniperStarts()).toBe(1);
    await clock.advance(10 * 499);
    expect(played).toHaveLength(499);
    await clock.advance(10);
    expect([view().done, view().running]).toEqual([500, true]);
    await clock.advance(10);
    expect([played.length, view().running]).toEqual([500, false]);
    expect(clock.pending).toBe(0);
  });

  it('a start while running is ignored; a pause, or "Arrêter", ends the run', async () => {
    const { simulation, clock, played, view, pause, sniperStarts } = setup();
    simulation.setInterval(100);
    simulation.start();
    await clock.advance(300);
    simulation.start();
    expect([sniperStarts(), view().done]).toEqual([1, 3]);
    pause();
    await clock.advance(1000);
    expect([played.length, view().running]).toEqual([3, false]);

    const other = setup();
    other.simulation.start();
    await other.clock.advance(1000);
    other.simulation.stop();
    await other.clock.advance(5000);
    expect([other.played.length, other.view().running, other.clock.pending]).toEqual([2, false, 0]);
  });

  it('a tick that finds a spin still running loses its number', async () => {
    const { simulation, clock, played, view, setBusy } = setup();
    simulation.setInterval(10);
    simulation.start();
    await clock.advance(20);
    setBusy(true);
    await clock.advance(10);
    setBusy(false);
    await clock.advance(10);
    expect([view().done, played.length]).toEqual([4, 3]);
  });

  it('keeps its pace when the timer fires late', async () => {
    const clock = new FakeClock();
    const times: number[] = [];
    const simulation = createSimulation({
      // Each tick starts 4 ms after it was due, as on a busy page.
      isPaused: () => {
        (clock as unknown as { time: number }).time += 4;
        return false;
      },
      onNumber: async () => {
        times.push(clock.now());
      },
      playSniper: () => {},
      clock,
      random: seededRandom(1),
    });
    simulation.setInterval(10);
    simulation.start();
    const start = clock.now();
    await clock.advance(1000);
    expect(times).toHaveLength(100);
    expect(times.map((t) => t - start).slice(0, 3)).toEqual([14, 24, 34]);
  });

  it('the biased dealer throws within the wheel and changes every 50 to 149 spins', async () => {
    const { simulation, clock, played, views } = setup(seededRandom(42));
    simulation.setInterval(10);
    simulation.setTotal(10000);
    simulation.start();
    await clock.advance(10 * 10000);
    expect(played).toHaveLength(10000);
    expect(played.every((n) => Number.isInteger(n) && n >= 0 && n <= 36)).toBe(true);

    const running = views.filter((v) => v.running && v.done > 0);
    const changes = running.filter((v, i) => i > 0 && v.nextChange !== running[i - 1].nextChange).map((v) => v.done - 1);
    const firstChange = running[0].nextChange;
    expect(firstChange).toBeGreaterThanOrEqual(50);
    expect(firstChange).toBeLessThanOrEqual(149);
    const gaps = [changes[0], ...changes.slice(1).map((c, i) => c - changes[i])];
    expect(changes.length).toBeGreaterThan(60);
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(50);
    expect(Math.max(...gaps)).toBeLessThanOrEqual(149);
    for (const v of running) {
      expect(v.dealer.deviation).toBeGreaterThanOrEqual(3);
      expect(v.dealer.deviation).toBeLessThanOrEqual(7);
      expect(Math.abs(v.dealer.offset)).toBeLessThanOrEqual(7);
    }
  });

  it.each([
    ['the smallest uniform draw', () => 0],
    ['the largest uniform draw', () => 0.9999999999],
  ])('a throw stays on the wheel with %s', (_, random) => {
    expect(Number.isFinite(standardNormal(random))).toBe(true);
    for (const last of [0, 26, 17]) {
      const n = drawNumber(random, 'biased', last, { offset: -7, deviation: 7 });
      expect(wheelOrder).toContain(n);
    }
  });

  it('throws the dealer offset from the last number on the wheel', () => {
    // z = 0 when u2 = 0.25: the throw lands exactly offset pockets further.
    const draws = [0.5, 0.25];
    const random = () => draws.shift()!;
    expect(drawNumber(random, 'biased', 0, { offset: 3, deviation: 5 })).toBe(wheelOrder[3]);
    expect(drawNumber(() => 0.5, 'random', 0, { offset: 3, deviation: 5 })).toBe(18);
    expect(drawNumber(() => 0.5, 'biased', null, { offset: 3, deviation: 5 })).toBe(18);
  });

  it('takes the speed in steps of 10 ms between 10 and 2000, and only the offered counts', () => {
    const { simulation, view } = setup();
    simulation.setInterval(3);
    expect(view().intervalMs).toBe(10);
    simulation.setInterval(5000);
    expect(view().intervalMs).toBe(2000);
    simulation.setInterval(124);
    expect(view().intervalMs).toBe(120);
    simulation.setTotal(750);
    expect(view().total).toBe(500);
    simulation.setTotal(2000);
    expect(view().total).toBe(2000);
  });
});

describe('a simulation over the real session', () => {
  it('plays SNIPER alone and its numbers go through onNumber like entered ones', async () => {
    const clock = new FakeClock();
    const session = createSession({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth(null) });
    session.attach();
    await clock.advance(0);
    session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
    const simulation = createSimulation({
      isPaused: () => session.state.paused,
      onNumber: (n) => session.onNumber(n),
      playSniper: () => session.playOnly('SNIPER'),
      clock,
      random: seededRandom(3),
    });
    simulation.setInterval(10);
    simulation.start();
    expect(session.state.methods.filter((m) => m.enabled).map((m) => m.name)).toEqual(['SNIPER']);
    await clock.advance(10 * 50);
    expect([session.state.tour, session.state.history.length, session.state.history[0]]).toEqual([50, 50, get(simulation).last]);
  });

  it('runs on through observation mode, and a stop limit ends it', async () => {
    const { session, actions, clock, s } = await openScreen({ sniperAutomatic: true });
    const simulation = actions.simulation!;
    simulation.setInterval(10);
    await session.startNewGame(quietGame());
    simulation.start();
    await clock.advance(10 * 20);
    session.enterObservation();
    await clock.advance(10 * 500);
    expect([get(simulation).running, get(simulation).done, s.tour, s.observation.on]).toEqual([false, 500, 500, true]);

    // SNIPER stakes from the third number: its first outcome, won or lost, reaches one of these limits.
    await session.startNewGame(quietGame({ stopGain: 1, stopLoss: -1 }));
    simulation.start();
    await clock.advance(10 * 500);
    expect(get(simulation).running).toBe(false);
    expect(get(simulation).done).toBeLessThan(500);
    expect(s.paused).toBe(true);
  });

  it('the win rate is all methods\' hits over the spins, as a whole percentage', () => {
    const hits = (n: number) => ({ hits: n }) as never;
    expect(winRate({ tour: 0, methods: [] })).toBe(0);
    expect(winRate({ tour: 3, methods: [hits(1), hits(1)] })).toBe(67);
  });
});
