// The Ravoline AI on the main screen: its settings (count, "IA Auto", learning), the generation by hand
// ("Lancer IA") and every 10 numbers, the weight learning before each number enters the history, and the
// strategy switch after the accounting. All of it lives as long as the screen; only the numbers are saved
// (as the method's fixedNumbers).

import { log } from '../../log';
import {
  type AiSignal,
  type AiStrategy,
  BASE_WEIGHTS,
  type QualityLabel,
  STRATEGY_LABELS,
  generateAiNumbers,
  qualityLabel,
  strategyFactor,
} from './generator';
import { AiStrategySwitch, AiWeights, type RememberedResult, isDormant, isRepeated } from './learning';
import { holdToEdge } from '../game/edgeStaking';
import type { SpinEngine } from '../game/engine';
import { type Method, isAi, methodNumbers } from '../game/methods';
import type { NativeCacheView } from '../predictors/nativeCache';
import type { ScreenState } from '../game/state';
import type { Trackers } from '../predictors/trackers';

export const AI_COUNTS = [13, 17, 24] as const;
/** Numbers the history needs before the AI generates. */
export const AI_MIN_HISTORY = 5;
/** "IA Auto" generates again after every this many numbers. */
export const AI_AUTO_EVERY = 10;

export interface AiView {
  count: number;
  auto: boolean;
  learning: boolean;
  strategy: AiStrategy;
  strategyLabel: string;
  /** The last generation's quality (null before the first). */
  quality: { score: number; label: QualityLabel } | null;
  /** A spin or a generation is running; read when the tab is drawn. */
  readonly busy: boolean;
  /** What "Miser seulement sur un avantage probable" stakes of "IA Auto"'s numbers, or why nothing; null when it does not apply. */
  edgeNotice: string | null;
}

export interface AiActions {
  /** "Lancer IA". */
  generate(): void;
  /** 13 → 17 → 24 → 13. */
  cycleCount(): void;
  toggleAuto(): void;
  setLearning(on: boolean): void;
  /** The learning button's double click: every weight back to its base. */
  resetWeights(): void;
}

export interface AiDeps {
  trackers: Pick<Trackers, 'signature' | 'markov' | 'sequences'>;
  cache: Pick<NativeCacheView, 'results'>;
  /** The screen's session, once it exists: its state, and the redraw and save after a change. */
  session: () => { state: ScreenState; changed(): void };
}

export interface AiEngine extends SpinEngine {
  view(): AiView;
}

export interface Ai {
  engine: AiEngine;
  actions: AiActions;
}

const aiMethod = (state: ScreenState): Method | undefined => state.methods.find(isAi);

export function createAi({ trackers, cache, session }: AiDeps): Ai {
  let count: number = AI_COUNTS[0];
  let auto = false;
  let learning = false;
  let weights = new AiWeights();
  let strategy = new AiStrategySwitch();
  let remembered: RememberedResult | null = null;
  let quality: AiView['quality'] = null;
  /** Whether the number being entered had been away for more than 40 spins, judged before it entered the history. */
  let dormantNumber = false;

  const weight = (signal: AiSignal) =>
    (learning ? weights.weight(signal) : BASE_WEIGHTS[signal]) * strategyFactor(strategy.strategy, signal);

  /** Runs the generator and puts its numbers into play (the AI is switched on without the exclusivity rules). */
  function run(state: ScreenState): void {
    const method = aiMethod(state);
    if (!method) return;
    const generation = generateAiNumbers({
      history: state.history,
      count,
      playZero: state.playZero,
      weight,
      strategy: strategy.strategy,
      learning,
      trackers,
      results: cache.results,
    });
    method.fixedNumbers = generation.numbers;
    method.enabled = true;
    method.maxNumbers = count;
    quality = { score: generation.quality, label: qualityLabel(generation.quality) };
    // Learning judges the numbers of the latest generation only.
    remembered = learning ? { numbers: generation.numbers, reasons: generation.reasons } : null;
    log.info('[Ravoline AI] Smart AI generated:', generation.numbers.join(', '));
    log.info('[Ravoline AI] Analysis: Zones chaudes, Anti-répétition, Dormants, Patterns');
  }

  function generate(): void {
    const { state, changed } = session();
    if (state.busy) return;
    if (state.history.length < AI_MIN_HISTORY) {
      log.info('[Ravoline] Ajoute au moins 5 spins.');
      return;
    }
    state.busy = true;
    try {
      run(state);
    } finally {
      state.busy = false;
    }
    changed();
  }

  function resetAll(): void {
    count = AI_COUNTS[0];
    auto = false;
    learning = false;
    weights = new AiWeights();
    strategy = new AiStrategySwitch();
    remembered = null;
    quality = null;
  }

  /** What the stake plan makes of the AI's numbers when the player holds automatic staking to a probable edge. */
  function edgeNotice(state: ScreenState): string | null {
    const method = aiMethod(state);
    if (!auto || state.edgeLevel === null || !method?.enabled) return null;
    const numbers = methodNumbers(method, state);
    return numbers.length === 0 ? null : holdToEdge(numbers, state.history, state.edgeLevel).notice;
  }

  const engine: AiEngine = {
    name: 'ai',
    // "IA Auto" picks the AI's numbers every 10 numbers.
    autoPicks: (method) => auto && isAi(method),
    beforeSpin({ state, n }) {
      dormantNumber = isDormant(state.history, n);
      if (learning && remembered) weights.learn(n, remembered);
    },
    afterOutcome({ state, n, snapshots }) {
      const method = aiMethod(state);
      const played = method?.enabled ? snapshots.get(method)?.played : undefined;
      // Only a spin the AI was accounted on moves its strategy.
      if (!played || played.length === 0) return;
      strategy.record({ hit: played.includes(n), repeated: isRepeated(state.history, n), dormant: dormantNumber });
    },
    afterSpin({ state }) {
      // Every 10 numbers of the session (the history stops growing at its limit, the count of numbers does not).
      if (!auto || state.tour % AI_AUTO_EVERY !== 0 || state.history.length < AI_AUTO_EVERY) return;
      run(state);
      session().changed();
    },
    reset(reason) {
      if (reason === 'new-game') weights.reset();
      if (reason === 'account') resetAll();
    },
    view(): AiView {
      const state = session().state;
      return {
        count,
        auto,
        learning,
        strategy: strategy.strategy,
        strategyLabel: STRATEGY_LABELS[strategy.strategy],
        quality,
        get busy() {
          return state.busy;
        },
        edgeNotice: edgeNotice(state),
      };
    },
  };

  const actions: AiActions = {
    generate,
    cycleCount() {
      count = AI_COUNTS[(AI_COUNTS.indexOf(count as (typeof AI_COUNTS)[number]) + 1) % AI_COUNTS.length];
      const { state, changed } = session();
      const method = aiMethod(state);
      if (method) method.maxNumbers = count;
      changed();
    },
    toggleAuto() {
      auto = !auto;
      session().changed();
    },
    setLearning(on) {
      learning = on;
      session().changed();
    },
    resetWeights() {
      weights.reset();
      log.info('[LEARNING] Weights reset to defaults');
      session().changed();
    },
  };

  return { engine, actions };
}
