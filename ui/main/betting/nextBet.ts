// "Prochaine mise": the next spin's stake plan as the strip under "Miser" shows it — each number with its chips
// and the methods it comes from, the total — or why nothing is staked. It reads the plan through the same
// `nextStake` as "Miser", so the strip and the clicks cannot differ.

import type { StakePlan } from '../game/engine';
import { nextStake } from '../game/stake';
import type { ScreenState } from '../game/state';

export interface StripMethod {
  name: string;
  /** Two letters on the number's mark. */
  tag: string;
  colour: string;
}

export interface StripBet {
  n: number;
  chips: number;
  /** The methods staking it, as indices into `methods`. */
  methods: number[];
}

export interface NextBet {
  /** Euros staked; 0 when the spin is observed. */
  total: number;
  /** Every number staked, in increasing order (the order "Miser" clicks them). */
  bets: StripBet[];
  /** The methods that stake something, in the order of the method list. */
  methods: StripMethod[];
  /** Why nothing is staked (the spin is observed); null when something is. */
  observed: string | null;
}

/** Distinct on the dark theme, none of them the table's red or green. */
const COLOURS = ['#60A5FA', '#F472B6', '#FACC15', '#A78BFA', '#FB923C', '#2DD4BF'];

/** "SNIPER" → "SN", "Ravoline AI" → "RA", "RN-8" → "R8": the first letters of the name's first two words. */
export function methodTag(name: string): string {
  const words = name.split(/[\s\-_]+/).filter(Boolean);
  const tag = words.length > 1 ? words[0][0] + words[1][0] : name.slice(0, 2);
  return tag.toUpperCase();
}

/** Why the next spin is observed, when "Miser" would place nothing. */
function observedReason(plan: StakePlan, state: Pick<ScreenState, 'paused'>, total: number): string | null {
  if (state.paused) return 'jeu en pause';
  if (plan.held) return plan.held.text;
  if (total > 0) return null;
  return plan.contributions.length === 0 ? 'aucune méthode active' : 'aucun numéro à jouer';
}

export function nextBet(plan: StakePlan, state: Pick<ScreenState, 'chipIndex' | 'paused'>): NextBet {
  const next = nextStake(plan, state);
  const observed = observedReason(plan, state, next.total);
  if (observed) return { total: 0, bets: [], methods: [], observed };
  const staking = plan.contributions.filter((c) => c.bets.some((b) => b.chips > 0));
  const methods = staking.map((c, i) => ({ name: c.method.name, tag: methodTag(c.method.name), colour: COLOURS[i % COLOURS.length] }));
  const bets: StripBet[] = [];
  next.chips.forEach((chips, n) => {
    if (chips <= 0) return;
    const by = staking.flatMap((c, i) => (c.bets.some((b) => b.n === n && b.chips > 0) ? [i] : []));
    bets.push({ n, chips, methods: by });
  });
  return { total: next.total, bets, methods, observed: null };
}
