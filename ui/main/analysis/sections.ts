// The panel's live sections, read from the game and the predictors when the panel redraws: the summary
// cards, hot and dormant numbers, the four wheel sections, the stake suggestion, the signature and Markov
// trackers, the converging signals and the combined native predictions. The hot numbers and the hot sections
// come from counts over the newest 50 numbers; each carries its corrected p over that window.

import type { AdvancedPredictionResult, SectorStat } from '../../native';
import { isAi } from '../game/methods';
import { pocketCounts, pocketEvidence, setPValues } from '../game/pocketEvidence';
import { ORPHELINS, TIERS, VOISINS, ZERO_SECTOR } from '../../wheel';
import { rouletteTypeOf } from '../game/roulette';
import type { NativeCacheView } from '../predictors/nativeCache';
import { type ScreenState, chipValue, profit, totalStakeSpent } from '../game/state';
import { MarkovTracker, SignatureTracker, type Trackers } from '../predictors/trackers';
import { type ConvergingNumber, SIGNATURE_USABLE, convergingSignals } from './convergence';
import { hotLabel } from './evidence';
import { coverageQuality, recoveryMultiplier, suggestedStake } from './stake';
import { limitPlan } from '../game/stakeLimits';

const SHOWN_NUMBERS = 8;
/** The newest numbers the global statistics count the hot numbers and the sections over. */
export const HOT_WINDOW = 50;
/** A wheel section is hot when it beats its expected share by more than this many points. */
const HOT_SECTION = 5;
/** The combined predictions are shown from this confidence. */
export const ADVANCED_SHOWN_FROM = 30;

/** Chips per covered number and their stake, within the money limits; `held` says which limit stakes nothing. */
export interface StakeSuggestion {
  multiplier: number;
  covered: number;
  chipValue: number;
  stake: number;
  held: string | null;
}

export interface SectionRow {
  name: string;
  pct: number;
  deviation: number;
  hot: boolean;
  /** The chance of this many hits in the window on a fair wheel, Holm-adjusted across the four sections. */
  correctedP: number;
}

export interface LiveSections {
  spins: number;
  newest: number | null;
  profit: number;
  /** The coverage quality in whole percent. */
  confidence: number;
  targets: number;
  /** `corrected`: each shown number's corrected p over the window; `label`: the best of them with its verdict. */
  hot: { count: number; shown: number[]; corrected: number[]; label: string | null };
  dormant: { count: number; shown: number[]; many: boolean };
  sections: SectionRow[];
  suggestion: StakeSuggestion;
  signature: {
    samples: number;
    needed: number;
    ready: boolean;
    consistency: number;
    avgDistance: number;
    stdDev: number;
    predicted: number[];
  };
  /** Null until the Markov table has enough transitions. */
  markov: { after: number; successors: number[] } | null;
  /** Null unless the signature is regular enough or the Markov table is ready. */
  signals: ConvergingNumber[] | null;
  advanced: AdvancedPredictionResult | null;
}

export interface SectionInput {
  state: ScreenState;
  covered: ReadonlySet<number>;
  trackers: Trackers;
  cache: NativeCacheView;
}

const SECTIONS: { name: string; key: keyof NativeCacheView['stats']['sectorStats']; numbers: readonly number[] }[] = [
  { name: 'VOISINS', key: 'voisins', numbers: VOISINS },
  { name: 'TIERS', key: 'tier', numbers: TIERS },
  { name: 'ORPHELINS', key: 'orphelins', numbers: ORPHELINS },
  { name: 'ZÉRO', key: 'zero', numbers: ZERO_SECTOR },
];

const sectionRow = (name: string, stat: SectorStat, correctedP: number): SectionRow => ({
  name,
  pct: stat.pct,
  deviation: stat.deviation,
  hot: stat.deviation > HOT_SECTION,
  correctedP,
});

/** The corrected p of every number and of the four sections over the newest numbers. */
function windowEvidence(history: readonly number[]): { numbers: number[]; sections: number[] } {
  const counts = pocketCounts(history.slice(0, HOT_WINDOW));
  const total = counts.reduce((a, b) => a + b, 0);
  const sections = setPValues(
    SECTIONS.map(({ numbers }) => ({ size: numbers.length, hits: numbers.reduce((sum, n) => sum + counts[n], 0) })),
    total,
  );
  return { numbers: pocketEvidence(counts).map((p) => p.holmPValue), sections: sections.map((s) => s.holmPValue) };
}

/**
 * The suggestion as the money limits would let it be staked: the covered numbers at the suggested chips, cut
 * like the game's own plan (or held, with the limit's sentence).
 */
function limitedSuggestion(state: ScreenState, covered: ReadonlySet<number>, multiplier: number): StakeSuggestion {
  const chip = chipValue(state);
  const method = state.methods.find((m) => m.enabled) ?? state.methods[0];
  const bets = [...covered].map((n) => ({ n, chips: multiplier }));
  const limited = limitPlan({ contributions: [{ method, source: null, progression: true, bets }] }, state);
  const chips = limited.held ? 0 : (limited.contributions[0]?.bets[0]?.chips ?? multiplier);
  return { multiplier: chips, covered: covered.size, chipValue: chip, stake: suggestedStake(chip, covered.size, chips), held: limited.held?.text ?? null };
}

export function liveSections({ state, covered, trackers, cache }: SectionInput): LiveSections {
  const { stats } = cache;
  const { signature, markov, sequences } = trackers;
  const [newest, previous] = state.history;
  const chip = chipValue(state);

  const quality = coverageQuality({ covered, hot: stats.hotNumbers, dormant: stats.dormantNumbers, gapAlerts: stats.maxGapAlerts });
  const ai = state.methods.find(isAi);
  const multiplier = recoveryMultiplier({
    loss: totalStakeSpent(state) - state.totalReturn,
    coveredCount: covered.size,
    basePayout: rouletteTypeOf(state.rouletteType).basePayout,
    chipValue: chip,
    quality,
    aiGap: ai ? (state.gapCounters[ai.name] ?? 0) : 0,
  });

  const markovReady = markov.totalTransitions >= MarkovTracker.MIN_TRANSITIONS;
  const successors = newest === undefined ? [] : markov.successors(newest).map((s) => s.number);
  const followers = previous === undefined ? [] : sequences.followers(previous, newest).map((f) => f.number);
  const signatureReady = signature.distances.length >= SignatureTracker.MIN_SAMPLES;
  const showSignals = signature.consistency >= SIGNATURE_USABLE || markovReady;
  const advanced = cache.results.advanced;
  const corrected = windowEvidence(state.history);
  const hotShown = stats.hotNumbers.slice(0, SHOWN_NUMBERS);

  return {
    spins: state.history.length,
    newest: newest ?? null,
    profit: profit(state),
    confidence: Math.round(quality * 100),
    targets: covered.size,
    hot: {
      count: stats.hotNumbers.length,
      shown: hotShown,
      corrected: hotShown.map((n) => corrected.numbers[n]),
      label: hotLabel(stats.hotNumbers.map((n) => ({ number: n, correctedP: corrected.numbers[n] }))),
    },
    dormant: { count: stats.dormantNumbers.length, shown: stats.dormantNumbers.slice(0, SHOWN_NUMBERS), many: stats.manyDormant },
    sections: SECTIONS.map(({ name, key }, i) => sectionRow(name, stats.sectorStats[key], corrected.sections[i])),
    suggestion: limitedSuggestion(state, covered, multiplier),
    signature: {
      samples: signature.distances.length,
      needed: SignatureTracker.MIN_SAMPLES,
      ready: signatureReady,
      consistency: signature.consistency,
      avgDistance: signature.avgDistance,
      stdDev: signature.stdDev,
      predicted: signature.predictedNumbers,
    },
    markov: markovReady && newest !== undefined ? { after: newest, successors } : null,
    signals: showSignals
      ? convergingSignals({ signature, successors, followers })
      : null,
    advanced: advanced && advanced.combined_confidence >= ADVANCED_SHOWN_FROM ? advanced : null,
  };
}
