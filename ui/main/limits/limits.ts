// Money limits that act and say so: the message of a stop, the session loss maximum, the automatic pause
// after a run of losses and the loss banner (the limits' values and ranges are the game's: game/lossLimits.ts);
// and the choice to let automatic staking stake only on a probable edge, which the stake plan applies
// (game/edgeStaking.ts) and this engine keeps in its slice of the saved game.

import { log } from '../../log';
import { type EdgeLevel, isEdgeLevel } from '../game/lossLimits';
import type { SpinEngine } from '../game/engine';
import type { RawRecord } from '../game/record';
import { formatSigned } from '../../money';
import { enterObservation } from '../game/observation';
import { isLossLimit } from '../game/stakeLimits';
import { type ScreenState, profit } from '../game/state';

/** An amount as the messages write it: "+10,00 €", "−100,00 €". */
export const signedEuros = (amount: number) => `${formatSigned(amount).replace('-', '−')} €`;

export interface LossBanner {
  losses: number;
  level: number;
  profit: number;
  /** Observation mode is on already: the banner's pause button has nothing left to do. */
  observing: boolean;
}

export interface LimitsView {
  /** Why play is paused, while it stays paused. */
  notice: string | null;
  lossBanner: LossBanner | null;
  /** "Miser seulement sur un avantage probable": the level chosen, null while it is off. */
  edgeLevel: EdgeLevel | null;
}

export interface MoneyLimitsEngine extends SpinEngine {
  view(): LimitsView;
  /** The banner's close button: hidden until the next run of losses reaches the alert. */
  dismissBanner(): void;
  /** The level the stake plan holds automatic staking to, or null when it stakes what it picks. */
  setEdgeLevel(level: EdgeLevel | null): void;
}

/** The key of the saved game that keeps the edge level (null: off). */
const EDGE_KEY = 'edgeStakingLevel';

/**
 * Registered after the core engines: its `account` step follows the accounting (the stop limits are known),
 * its `afterOutcome` step follows the outcome runs (the losses in a row are counted). `game` is the session's
 * state, whose edge level this engine keeps in the saved game.
 */
export function moneyLimitsEngine(game: () => ScreenState): MoneyLimitsEngine {
  let state: ScreenState | null = null;
  let notice: string | null = null;
  let bannerDismissed = false;

  /** A notice says why play is paused; once play goes on, it is over. */
  function currentNotice(): string | null {
    if (notice !== null && !state?.paused) notice = null;
    return notice;
  }

  return {
    name: 'limits',
    beforeSpin(spin) {
      state = spin.state;
      currentNotice();
    },
    whilePaused({ state, stake }) {
      // The accounting paused a game whose first plan is already beyond what may be lost.
      if (state.paused && notice === null && stake.held && isLossLimit(stake.held.limit)) notice = stake.held.text;
    },
    account({ state, result }) {
      if (!result) return;
      if (result.stop === 'stop-gain') notice = `Objectif atteint : ${signedEuros(profit(state))}`;
      else if (result.stop === 'stop-loss') {
        notice = result.stopHold ? result.stopHold.text : `Stop loss atteint : ${signedEuros(profit(state))}`;
      }
      else if (state.currentSessionProfit < 0 && state.currentSessionProfit <= state.limits.sessionLossMax) {
        // Like the stop loss: play pauses at x1 and the session summary goes (reason "stop-loss").
        state.paused = true;
        state.martingaleLevel = 1;
        state.accumulatedLoss = 0;
        result.stop = 'stop-loss';
        notice = `Perte session max atteinte : ${signedEuros(state.currentSessionProfit)}`;
        log.info(`[MONEY] Perte session max atteinte: ${state.currentSessionProfit}€`);
      }
    },
    afterOutcome({ state }) {
      const losses = state.consecutiveLosses;
      if (losses < state.limits.alertAfterLosses) bannerDismissed = false;
      if (state.paused || losses < state.limits.autoPauseAfterLosses) return;
      enterObservation(state);
      notice = `Pause auto après ${losses} pertes consécutives`;
      log.info(`[MONEY] Pause auto après ${losses} pertes: mode observation`);
    },
    reset(reason, state) {
      notice = null;
      bannerDismissed = false;
      // A choice of the player's that outlives a game; another account starts without it.
      if (reason === 'account') state.edgeLevel = null;
    },
    dismissBanner() {
      bannerDismissed = true;
    },
    setEdgeLevel(level) {
      game().edgeLevel = level;
      log.info(`[MONEY] Mise sur avantage probable: ${level === null ? 'désactivée' : `${level}%`}`);
    },
    record(): RawRecord {
      return { [EDGE_KEY]: game().edgeLevel };
    },
    restore(raw, state) {
      // A record written before the choice existed leaves it as it is.
      const saved = raw[EDGE_KEY];
      if (saved === null || isEdgeLevel(saved)) state.edgeLevel = saved;
    },
    view() {
      const losses = state?.consecutiveLosses ?? 0;
      const showBanner = state !== null && !bannerDismissed && losses >= state.limits.alertAfterLosses;
      return {
        notice: currentNotice(),
        lossBanner: showBanner
          ? { losses, level: state!.martingaleLevel, profit: profit(state!), observing: state!.observation.on }
          : null,
        edgeLevel: game().edgeLevel,
      };
    },
  };
}
