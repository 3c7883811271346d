// What the Ravoline AI learns from the numbers that fall: the weights of its eleven signals (an exponential
// average of their hits and misses) and its strategy, which switches between the hot numbers and the dormant
// ones after three losses in a row.

import { log } from '../../log';
import { AI_SIGNALS, type AiSignal, type AiStrategy, BASE_WEIGHTS } from './generator';

export const SMOOTHING = 0.15;
export const MAX_FACTOR = 1.8;
export const MIN_FACTOR = 0.4;
/** Where the average of a signal that chose missed numbers is pulled. */
export const MISS_TARGET = -0.3;

export interface SignalWeight {
  current: number;
  /** Exponential average of the outcomes: 1 for a hit, −0.3 for a miss. */
  average: number;
  hits: number;
  misses: number;
}

/** The AI's last numbers and, for each, the signals that chose it. */
export interface RememberedResult {
  numbers: readonly number[];
  reasons: ReadonlyMap<number, readonly string[]>;
}

export class AiWeights {
  signals = AiWeights.initial();

  private static initial(): Record<AiSignal, SignalWeight> {
    return Object.fromEntries(
      AI_SIGNALS.map((s) => [s, { current: BASE_WEIGHTS[s], average: 0, hits: 0, misses: 0 }]),
    ) as Record<AiSignal, SignalWeight>;
  }

  weight(signal: AiSignal): number {
    return this.signals[signal].current;
  }

  /**
   * x fell while `remembered` was in play. A hit moves the signals that chose x up; a miss moves down every
   * signal that chose one of the numbers played.
   */
  learn(x: number, remembered: RememberedResult): void {
    const hit = remembered.numbers.includes(x);
    const chosenBy = new Set<string>(hit ? (remembered.reasons.get(x) ?? []) : [...remembered.reasons.values()].flat());
    for (const signal of AI_SIGNALS) {
      if (!chosenBy.has(signal)) continue;
      const entry = this.signals[signal];
      entry.average = SMOOTHING * (hit ? 1 : MISS_TARGET) + (1 - SMOOTHING) * entry.average;
      const factor = entry.average > 0 ? 1 + entry.average * 0.8 : 1 + entry.average * 0.6;
      entry.current = BASE_WEIGHTS[signal] * Math.max(MIN_FACTOR, Math.min(MAX_FACTOR, factor));
      if (hit) entry.hits += 1;
      else entry.misses += 1;
    }
    const weights = AI_SIGNALS.map((s) => `${s}:${this.signals[s].current.toFixed(2)}(ema:${this.signals[s].average.toFixed(3)})`);
    log.debug(() => `[LEARNING] EMA Weights: ${weights.join(' ')}`);
  }

  reset(): void {
    this.signals = AiWeights.initial();
  }
}

/** Seen at least twice among the newest 20 numbers (x included), with at least 20 numbers. */
export function isRepeated(history: readonly number[], x: number): boolean {
  if (history.length < 20) return false;
  let seen = 0;
  for (let i = 0; i < 20; i++) if (history[i] === x) seen += 1;
  return seen >= 2;
}

/** x had stayed away for more than 40 spins, judged on the history before x entered it. */
export function isDormant(historyBefore: readonly number[], x: number): boolean {
  if (historyBefore.length <= 40) return false;
  for (let i = 0; i <= 40; i++) if (historyBefore[i] === x) return false;
  return true;
}

export interface AiOutcome {
  hit: boolean;
  /** The number was a repeat of the newest 20. */
  repeated: boolean;
  /** The number came back after more than 40 spins. */
  dormant: boolean;
}

/** The AI's strategy and the runs that move it. */
export class AiStrategySwitch {
  strategy: AiStrategy = 'balanced';
  lossRun = 0;
  winRun = 0;
  repeatWins = 0;
  dormantWins = 0;

  record({ hit, repeated, dormant }: AiOutcome): void {
    if (hit) {
      this.lossRun = 0;
      this.winRun += 1;
      if (repeated) this.repeatWins += 1;
      if (dormant) this.dormantWins += 1;
      if (this.winRun >= 3 && this.strategy !== 'balanced') {
        this.strategy = 'balanced';
        log.info('[Ravoline V5] ✓ Retour mode BALANCED après gains');
      }
      return;
    }
    // A loss ends the run of wins.
    this.winRun = 0;
    this.lossRun += 1;
    if (this.lossRun < 3) return;
    this.strategy =
      this.strategy === 'balanced'
        ? this.dormantWins >= this.repeatWins
          ? 'dormant'
          : 'hot'
        : this.strategy === 'hot'
          ? 'dormant'
          : 'hot';
    this.lossRun = 0;
    this.winRun = 0;
    log.info(`[Ravoline V5] ⚠️ Changement stratégie: ${this.strategy.toUpperCase()}`);
  }
}
