// "Miser seulement sur un avantage probable": the stake plan of the methods automatic staking picks the
// numbers of (AUTO-BET, "IA Auto") keeps only its chips on numbers whose posterior chance of beating a straight
// bet's break-even (1 in 36), over the game's history, reaches the level the player chose. A method left with
// no chip stakes nothing; a plan left with none is held, and its spin observed, with the reason.

import type { Method } from './methods';
import type { StakePlan } from './engine';
import type { EdgeLevel } from './lossLimits';
import { edgeProbability, pocketCounts } from './pocketEvidence';

/** Each number's posterior chance of an edge over `history`, by number. */
function edgeChances(history: readonly number[]): number[] {
  const counts = pocketCounts(history);
  const total = counts.reduce((a, b) => a + b, 0);
  return counts.map((c) => edgeProbability(c, total));
}

/** Whole percent, cut rather than rounded: a chance just under the level never reads as the level. */
const percent = (p: number) => `${Math.floor(p * 100)} %`;

function noEdgeText(numbers: readonly number[], chances: readonly number[], level: EdgeLevel): string {
  const best = numbers.reduce<number | null>((a, n) => (a === null || chances[n] > chances[a] ? n : a), null);
  const bestText = best === null ? '' : ` (le meilleur, ${best}, à ${percent(chances[best])})`;
  return `Aucun numéro visé n'a un avantage probable à ${level} %${bestText}`;
}

export interface EdgeHold {
  /** The numbers that reach the level, in their order. */
  staked: number[];
  /** What the player is told: what is staked, or why nothing is. */
  notice: string;
}

/** Holds `numbers` to those with a posterior chance of an edge of at least `level` % over `history`. */
export function holdToEdge(numbers: readonly number[], history: readonly number[], level: EdgeLevel): EdgeHold {
  const chances = edgeChances(history);
  const staked = numbers.filter((n) => chances[n] >= level / 100);
  if (staked.length === 0) return { staked, notice: `${noEdgeText(numbers, chances, level)} : observation sans mise` };
  const plural = staked.length > 1 ? 's' : '';
  return { staked, notice: `Avantage probable à ${level} % : ${staked.length} numéro${plural} sur ${numbers.length} misé${plural} (${staked.join(', ')})` };
}

/**
 * `plan` with the contributions of the methods automatic staking picks for (`picked`) held to `level` over
 * `history`: each keeps its chips on the numbers that reach it, a method left with none drops out, and a plan
 * left with no contribution is held (its spin is observed) saying why.
 */
export function edgePlan(plan: StakePlan, history: readonly number[], level: EdgeLevel | null, picked: (method: Method) => boolean): StakePlan {
  if (level === null || !plan.contributions.some((c) => picked(c.method) && c.bets.length > 0)) return plan;
  const chances = edgeChances(history);
  const contributions = plan.contributions.flatMap((c) => {
    if (!picked(c.method)) return [c];
    const bets = c.bets.filter((bet) => chances[bet.n] >= level / 100);
    return bets.length > 0 ? [{ ...c, bets }] : [];
  });
  if (contributions.length > 0) return { ...plan, contributions };
  const numbers = plan.contributions.flatMap((c) => c.bets.map((bet) => bet.n));
  return { contributions: [], held: { limit: 'edge', text: noEdgeText(numbers, chances, level) } };
}
