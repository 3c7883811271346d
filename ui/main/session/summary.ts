// The game's summary in the cloud's session history: written when the game ends (a stop limit, a new game, a
// clear, a sign-out, the page closing), for a signed-in player who played at least one spin, and written again
// under the same game id only when its result moved since.

import { addMoney } from '../../money';
import { log } from '../../log';
import type { Clock } from '../game/platform';
import type { SignedInUser, SummaryReason } from '../game/session';
import { type ScreenState, enabledMethodNames } from '../game/state';

export type SessionSummary = {
  totalPlayed: number;
  spins: number;
  totalWins: number;
  wins: number;
  profit: number;
  pnl: number;
  capitalStart: number;
  capitalEnd: number;
  duration: number;
  stopGain: number;
  stopLoss: number;
  martingaleType: string;
  reason: SummaryReason;
  methodsUsed: string[];
};

export interface SummaryDeps {
  state: ScreenState;
  clock: Pick<Clock, 'now'>;
  cloud: {
    /** Writes the summary of the game `gameId`, replacing an earlier one of the same game. */
    saveSessionToHistory(uid: string, summary: SessionSummary, gameId: string): Promise<unknown>;
  };
  user(): SignedInUser | null;
}

export function createSummaries({ state, clock, cloud, user }: SummaryDeps) {
  /** The game's result when its summary was written: it is summarized again only once its result moves. */
  let summarizedProfit: number | null = null;
  let started = clock.now();

  /**
   * The game ends (a stop, a new game, a clear, a sign-out, the window closing): its summary is written once,
   * with its result so far. A game whose result moves after a stop writes it again under the same id, so each
   * game is one summary with its real result.
   */
  function record(reason: SummaryReason, account: SignedInUser | null = user()): void {
    if (summarizedProfit === state.currentSessionProfit || state.tour < 1 || !account) return;
    summarizedProfit = state.currentSessionProfit;
    // The game's id is the time it started; a game never started from the dialog takes the time of its first end.
    state.resetAt ??= new Date(clock.now()).toISOString();
    const gameId = `game-${Date.parse(state.resetAt)}`;
    const wins = state.methods.reduce((sum, m) => sum + m.hits, 0);
    const summary: SessionSummary = {
      totalPlayed: state.tour,
      spins: state.tour,
      totalWins: wins,
      wins,
      profit: state.currentSessionProfit,
      pnl: state.currentSessionProfit,
      // A cleared history starts its game at the capital it kept.
      capitalStart: addMoney(state.capitalCurrent, -state.currentSessionProfit),
      capitalEnd: state.capitalCurrent,
      duration: Math.floor((clock.now() - started) / 1000),
      stopGain: state.stopGain,
      stopLoss: state.stopLoss,
      martingaleType: state.martingaleType,
      reason,
      methodsUsed: enabledMethodNames(state).slice(0, 10),
    };
    cloud.saveSessionToHistory(account.uid, summary, gameId).catch((error) => log.error('[SESSION] Erreur sauvegarde session:', error));
    log.info(`[SESSION] ✅ Session sauvegardée (${reason}): ${state.tour} spins, profit: ${state.currentSessionProfit}€`);
  }

  return {
    record,
    /** A new game begins: it has no summary yet, and its own duration. */
    startAnew(): void {
      summarizedProfit = null;
      started = clock.now();
    },
  };
}
