// The stake plan of a spin: what every enabled method stakes, built from the engines that stake methods
// themselves (`OwnStake`) and, for every other method, the game's progression (the stake level on each number
// the method covers), held to a probable edge where the player asks it of automatic staking (edgeStaking.ts),
// within the money limits (stakeLimits.ts). The accounting, the screen's stake, its chips on the table and
// "Miser" read it.

import { roundMoney, sumMoney } from '../../money';
import type { Bet, SpinEngine, SpinSnapshot, StakeContribution, StakePlan, Staking } from './engine';
import { type Method, methodNumbers } from './methods';
import { type ScreenState, chipValue } from './state';
import { edgePlan } from './edgeStaking';
import { limitPlan } from './stakeLimits';

export function createStaking(engines: readonly SpinEngine[]): Staking {
  const stakers = engines.filter((engine) => engine.stake);
  const pickers = engines.filter((engine) => engine.autoPicks);
  const picked = (method: Method) => pickers.some((engine) => engine.autoPicks!(method));

  function ownerOf(method: Method): SpinEngine | null {
    return stakers.find((engine) => engine.stake!.owns(method)) ?? null;
  }

  function contribution(method: Method, state: ScreenState, played: readonly number[]): StakeContribution {
    const owner = ownerOf(method);
    if (owner) return { method, source: owner.name, bets: owner.stake!.bets(method, state), progression: false };
    const bets: Bet[] = played.map((n) => ({ n, chips: state.martingaleLevel }));
    return { method, source: null, bets, progression: true };
  }

  function plan(state: ScreenState, snapshots?: ReadonlyMap<Method, SpinSnapshot>): StakePlan {
    const contributions: StakeContribution[] = [];
    for (const method of state.methods) {
      if (!method.enabled) continue;
      const played = snapshots ? snapshots.get(method)?.played : methodNumbers(method, state);
      if (played) contributions.push(contribution(method, state, played));
    }
    return limitPlan(edgePlan({ contributions }, state.history, state.edgeLevel, picked), state);
  }

  return { ownerOf, plan };
}

export function chipsOf(contribution: StakeContribution): number {
  return contribution.bets.reduce((sum, bet) => sum + bet.chips, 0);
}

/** Chips staked on each number 0 to 36. */
export function chipsPerNumber(plan: StakePlan): number[] {
  const chips = new Array<number>(37).fill(0);
  for (const { bets } of plan.contributions) for (const bet of bets) chips[bet.n] += bet.chips;
  return chips;
}

/** Euros one contribution stakes at the game's chip. */
export function contributionStake(contribution: StakeContribution, state: Pick<ScreenState, 'chipIndex'>): number {
  return roundMoney(chipsOf(contribution) * chipValue(state));
}

/** Euros the whole plan stakes. */
export function planStake(plan: StakePlan, state: Pick<ScreenState, 'chipIndex'>): number {
  const chip = chipValue(state);
  return sumMoney(plan.contributions, (c) => chipsOf(c) * chip);
}

/** Whether the game stakes `method` by its progression (true for a method the plan does not hold). */
export function followsProgression(plan: StakePlan, method: Method): boolean {
  return plan.contributions.find((c) => c.method === method)?.progression ?? true;
}

/** What the next spin stakes, as the screen shows it and "Miser" places it. */
export interface NextStake {
  /** Euros staked; 0 when the spin is observed. */
  total: number;
  /** Chips on each number 0 to 36. */
  chips: number[];
  /** Why nothing is staked: the pause, or the limit that held the plan with its figures; null when staked. */
  observed: string | null;
}

export const PAUSED_TEXT = 'Jeu en pause — tour observé';

export function nextStake(plan: StakePlan, state: Pick<ScreenState, 'chipIndex' | 'paused'>): NextStake {
  if (state.paused) return { total: 0, chips: new Array<number>(37).fill(0), observed: PAUSED_TEXT };
  return { total: planStake(plan, state), chips: chipsPerNumber(plan), observed: plan.held ? `${plan.held.text} — tour observé` : null };
}
