// The money limits acting on a stake plan before anything is staked, in one place: the safety halving after
// a long run of losses, "Limite de Mise Totale", the balance, then the stop loss and "Perte session max".
// Each limit first takes chips off every number (fewer chips per number); a plan that one chip a number
// still puts over a limit is not staked and the spin is observed, with the limit and its figures.

import { formatMoney, formatSigned } from '../../money';
import type { Bet, StakeContribution, StakeLimit, StakePlan } from './engine';
import { type ScreenState, chipValue, profit } from './state';

/** Losses in a row after which the game's own stake level is halved. */
export const SAFETY_LOSSES = 10;

/** The limits on what may still be lost: a plan they hold waits for the player, play pauses there. */
export const isLossLimit = (limit: StakeLimit) => limit === 'stop-loss' || limit === 'session-loss';

type LimitState = Pick<
  ScreenState,
  'chipIndex' | 'capitalCurrent' | 'stopLoss' | 'currentSessionProfit' | 'limits' | 'consecutiveLosses' | 'totalReturn' | 'methods'
>;

const cents = (euros: number) => Math.round(euros * 100);
const euros = (amount: number) => `${formatMoney(amount).replace('-', '−')} €`;

function chipsOfPlan(plan: StakePlan): number {
  let chips = 0;
  for (const { bets } of plan.contributions) for (const bet of bets) chips += bet.chips;
  return chips;
}

function mapBets(plan: StakePlan, change: (bet: Bet, contribution: StakeContribution) => number): StakePlan {
  return {
    contributions: plan.contributions.map((contribution) => ({
      ...contribution,
      bets: contribution.bets.map((bet) => ({ n: bet.n, chips: change(bet, contribution) })),
    })),
  };
}

/**
 * The plan within `roomCents`: every number's chips scaled down by the same ratio (at least one chip each),
 * or null when one chip a number is still beyond it.
 */
function fit(plan: StakePlan, chipCents: number, roomCents: number): StakePlan | null {
  const totalCents = chipsOfPlan(plan) * chipCents;
  if (totalCents <= roomCents) return plan;
  if (roomCents <= 0) return null;
  const fitted = mapBets(plan, (bet) => Math.max(1, Math.floor((bet.chips * roomCents) / totalCents)));
  return chipsOfPlan(fitted) * chipCents <= roomCents ? fitted : null;
}

/** The chips every number takes at the least: one each. */
function smallestStake(plan: StakePlan, chip: number): string {
  let numbers = 0;
  for (const { bets } of plan.contributions) numbers += bets.length;
  return euros(numbers * chip);
}

/**
 * `plan` as the limits let it be staked. A plan that cannot be staked within one of them comes back with no
 * contribution and `held` saying which limit held it.
 */
export function limitPlan(plan: StakePlan, state: LimitState): StakePlan {
  if (chipsOfPlan(plan) === 0) return plan;
  const chip = chipValue(state);
  const chipCents = cents(chip);
  let limited = plan;
  // After a long run of losses the progression's chips are halved (a method an engine stakes keeps its own).
  if (state.consecutiveLosses > SAFETY_LOSSES) {
    limited = mapBets(limited, (bet, c) => (c.progression ? Math.max(1, Math.floor(bet.chips / 2)) : bet.chips));
  }
  const held = (limit: StakeLimit, text: string): StakePlan => ({ contributions: [], held: { limit, text } });
  const least = () => smallestStake(limited, chip);

  const total = state.limits.totalStakeLimit;
  const withinTotal = fit(limited, chipCents, cents(total));
  if (!withinTotal) return held('total', `Limite de Mise Totale : une mise d'au moins ${least()} dépasse ${euros(total)}`);
  limited = withinTotal;

  const balance = Math.max(0, state.capitalCurrent);
  const withinBalance = fit(limited, chipCents, cents(balance));
  if (!withinBalance) return held('balance', `Solde insuffisant : une mise d'au moins ${least()} dépasse le solde de ${euros(balance)}`);
  limited = withinBalance;

  // What may still be lost before each loss limit: the stop loss counts the game's result, "Perte session
  // max" the session's.
  const stopRoom = cents(profit(state)) - cents(state.stopLoss);
  const sessionRoom = cents(state.currentSessionProfit) - cents(state.limits.sessionLossMax);
  const [limit, room, line, label, reached, result] =
    sessionRoom < stopRoom
      ? (['session-loss', sessionRoom, state.limits.sessionLossMax, 'Perte session max', 'Perte session max atteinte', state.currentSessionProfit] as const)
      : (['stop-loss', stopRoom, state.stopLoss, 'Stop loss', 'Stop loss atteint', profit(state)] as const);
  const withinLoss = fit(limited, chipCents, room);
  if (!withinLoss) {
    if (room <= 0) return held(limit, `${reached} : ${formatSigned(result).replace('-', '−')} €`);
    return held(limit, `${label} : une mise d'au moins ${least()} dépasse les ${euros(room / 100)} restants avant ${euros(line)}`);
  }
  return withinLoss;
}
