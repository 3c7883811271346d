// Simulation mode: generated numbers go through `onNumber` one per interval, exactly like entered ones, with
// SNIPER playing alone. The numbers come from a simulated dealer with a throw signature (a mean offset in
// pockets and a spread, changing every 50 to 149 spins) or from a uniform wheel. The timer, the clock and
// the random source are handed in, so a test runs thousands of spins without real time.

import { writable } from 'svelte/store';
import { log } from '../../log';
import { wheelOrder, wheelPosition } from '../../wheel';
import type { Clock } from '../game/platform';
import { type ScreenState } from '../game/state';

export type SimulationMode = 'biased' | 'random';
export const SPIN_COUNTS = [500, 1000, 2000, 5000, 10000] as const;
export const MIN_INTERVAL_MS = 10;
export const MAX_INTERVAL_MS = 2000;

export const MODE_HINTS: Record<SimulationMode, string> = {
  biased: 'Simule un vrai croupier avec signature (std 3-7). Change de croupier tous les 50-150 spins.',
  random: 'Spins purement aléatoires (roulette européenne 0-36).',
};

/** The simulated dealer: a mean throw offset in pockets and its deviation. */
export interface Dealer {
  offset: number;
  deviation: number;
}

export interface SimulationView {
  running: boolean;
  done: number;
  total: number;
  intervalMs: number;
  mode: SimulationMode;
  dealer: Dealer;
  /** The spin at which the dealer changes next. */
  nextChange: number;
  last: number | null;
  /** Since which simulated spin nothing is staked, and why; null while the spins are staked. */
  notStaking: { since: number; reason: string } | null;
}

type Random = () => number;

/** A whole number from lo to hi, both included. */
export function uniformInt(random: Random, lo: number, hi: number): number {
  return lo + Math.floor(random() * (hi - lo + 1));
}

/** A standard normal variate by the Box–Muller method. */
export function standardNormal(random: Random): number {
  const u1 = 1 - random(); // in (0, 1]: the logarithm stays finite
  const u2 = random();
  return Math.sqrt(-2 * Math.log(u1)) * Math.cos(2 * Math.PI * u2);
}

/** The next number: uniform in random mode and for the first number, else the dealer's throw from the last one. */
export function drawNumber(random: Random, mode: SimulationMode, last: number | null, dealer: Dealer): number {
  if (mode === 'random' || last === null) return uniformInt(random, 0, 36);
  const step = Math.round(dealer.offset + standardNormal(random) * dealer.deviation);
  const position = (((wheelPosition(last) + step) % 37) + 37) % 37;
  return wheelOrder[position];
}

/** Wins of all methods over the spins played, as a whole percentage. */
export function winRate(state: Pick<ScreenState, 'methods' | 'tour'>): number {
  if (state.tour <= 0) return 0;
  const hits = state.methods.reduce((sum, m) => sum + m.hits, 0);
  return Math.round((hits / state.tour) * 100);
}

export interface SimulationDeps {
  isPaused(): boolean;
  /** Why the next spin stakes nothing (a pause, observation, a limit holding the plan); null when it stakes. */
  notStaking?(): string | null;
  onNumber(n: number): Promise<void>;
  /** Every method off, SNIPER on in automatic mode. */
  playSniper(): void;
  clock: Clock;
  random: Random;
}

export type Simulation = ReturnType<typeof createSimulation>;

export function createSimulation({ isPaused, notStaking = () => null, onNumber, playSniper, clock, random }: SimulationDeps) {
  let view: SimulationView = {
    running: false,
    done: 0,
    total: SPIN_COUNTS[0],
    intervalMs: 500,
    mode: 'biased',
    dealer: { offset: 0, deviation: 3 },
    nextChange: 0,
    last: null,
    notStaking: null,
  };
  const store = writable(view);
  const publish = (change: Partial<SimulationView>) => {
    view = { ...view, ...change };
    store.set(view);
  };

  let timer: unknown = null;
  // Ticks keep to a fixed schedule from `since`, so the time a spin takes does not add up over the run.
  let since = 0;
  let ticks = 0;

  function schedule(): void {
    const due = since + (ticks + 1) * view.intervalMs;
    timer = clock.setTimeout(tick, Math.max(0, due - clock.now()));
  }

  function restartSchedule(): void {
    if (timer !== null) clock.clearTimeout(timer);
    since = clock.now();
    ticks = 0;
    schedule();
  }

  function stop(): void {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
    if (!view.running) return;
    log.info(`[SIM] ⏹️ Simulation arrêtée: ${view.done}/${view.total} spins`);
    publish({ running: false });
  }

  async function tick(): Promise<void> {
    timer = null;
    if (view.done >= view.total || isPaused()) {
      stop();
      return;
    }
    ticks += 1;
    schedule();
    let { dealer, nextChange } = view;
    if (view.done >= nextChange) {
      dealer = { offset: uniformInt(random, -7, 7), deviation: uniformInt(random, 3, 7) };
      nextChange = view.done + uniformInt(random, 50, 149);
      log.info(`[SIM] 🔄 Nouveau croupier: dist=${dealer.offset}, std=${dealer.deviation}, prochain changement à spin ${nextChange}`);
    }
    const n = drawNumber(random, view.mode, view.last, dealer);
    publish({ dealer, nextChange, last: n, done: view.done + 1 });
    // A number that finds a spin still running is lost, like a number entered meanwhile.
    try {
      await onNumber(n);
    } catch (error) {
      log.error('[SIM] Erreur spin simulé:', error);
    }
    noteStaking();
  }

  /** Keeps the first spin of a run of spins that stake nothing, with its reason. */
  function noteStaking(): void {
    const reason = notStaking();
    if (reason === null) {
      if (view.notStaking) publish({ notStaking: null });
    } else if (view.notStaking?.reason !== reason) {
      publish({ notStaking: { since: view.done + 1, reason } });
      log.info(`[SIM] ⏸️ Aucune mise depuis le spin ${view.done + 1}: ${reason}`);
    }
  }

  function start(): void {
    if (view.running) return;
    const dealer = { offset: uniformInt(random, -5, 4), deviation: uniformInt(random, 3, 6) };
    publish({ running: true, done: 0, last: null, dealer, nextChange: uniformInt(random, 50, 149), notStaking: null });
    playSniper();
    log.info(
      `[SIM] 🎰 Démarrage ${view.mode === 'biased' ? 'CROUPIER BIAISÉ' : 'RANDOM'}: ${view.total} spins, ` +
        `${view.intervalMs}ms/spin, croupier dist=${dealer.offset}, std=${dealer.deviation}`,
    );
    log.info('[SIM] ✅ SNIPER activé');
    restartSchedule();
  }

  return {
    subscribe: store.subscribe,
    start,
    stop,
    setMode(mode: SimulationMode) {
      if (!view.running) publish({ mode });
    },
    setTotal(total: number) {
      if (!view.running && (SPIN_COUNTS as readonly number[]).includes(total)) publish({ total });
    },
    /** The speed, in steps of 10 ms; a running simulation keeps going at the new pace. */
    setInterval(ms: number) {
      if (!Number.isFinite(ms)) return;
      const intervalMs = Math.min(MAX_INTERVAL_MS, Math.max(MIN_INTERVAL_MS, Math.round(ms / 10) * 10));
      publish({ intervalMs });
      if (view.running) restartSchedule();
    },
  };
}
