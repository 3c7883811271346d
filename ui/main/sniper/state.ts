// What SNIPER keeps from run to run: the targets to judge against the next number, the learned mode weights
// and follow patterns (saved in the memory), the dealer profiles, and the session's outcomes, streaks,
// cycle, stop and recovery level. `evaluate` is the judging of the previous run (step 3 of a run).

import { log } from '../../log';

/** The dominant modes that learn a weight and keep success counts. */
export const WEIGHTED_MODES = ['repeat', 'sector', 'momentum', 'neighbors', 'hotzones', 'mixed'] as const;
export const DEFAULT_MODE_WEIGHTS: Readonly<Record<string, number>> = {
  repeat: 1.5,
  sector: 1.3,
  momentum: 1.2,
  neighbors: 1,
  hotzones: 0.9,
  mixed: 0.8,
};
export const WEIGHT_MIN = 0.3;
export const WEIGHT_MAX = 2.5;
/** Dealer profiles kept in the memory: one per game, the newest 20. */
export const KEPT_PROFILES = 20;
/** Misses in a row that arm the recovery level. */
export const RECOVERY_TRIGGER = 5;
export const RECOVERY_TOP = 4;

export type Outcome = 'W' | 'L';
export type Cycle = 'hot' | 'cold' | 'neutral';
export type DealerQuality = 'unknown' | 'good' | 'neutral' | 'bad';

export interface DealerProfile {
  wins: number;
  losses: number;
}

/** Counts of the number that followed each number: followPatterns["17"]["4"] = times 4 came after 17. */
export type FollowPatterns = Record<string, Record<string, number>>;

const zeroCounts = () => Object.fromEntries(WEIGHTED_MODES.map((m) => [m, 0])) as Record<string, number>;

export class SniperState {
  /** Targets of the last run, judged against the next number. */
  lastPredictions: number[] = [];
  /** The number (its spin serial) after which `lastPredictions` were made: they are judged only against a later one. */
  predictedAt = -1;
  /** The number (its spin serial) the per-number learning has seen: a second run on the same number learns nothing. */
  learnedAt = -1;
  /** Decaying hit count per wheel position. */
  positionHits: number[] = new Array<number>(37).fill(0);
  modeWeights: Record<string, number> = { ...DEFAULT_MODE_WEIGHTS };
  focusMode: string | null = null;
  focusModeWins = 0;
  focusModeLosses = 0;
  followPatterns: FollowPatterns = {};
  successByMode = zeroCounts();
  totalByMode = zeroCounts();

  dealerProfiles: Record<string, DealerProfile> = {};
  currentDealerKey = '';
  dealerQuality: DealerQuality = 'unknown';
  dealerWinRate = 0;
  dealerLocked = false;

  hotStreak = 0;
  coldStreak = 0;
  recentResults: Outcome[] = [];
  cycleState: Cycle = 'neutral';
  sessionWins = 0;
  sessionLosses = 0;
  sessionStopped = false;
  momentumStrength = 0;
  neighborsRatio = 0;
  reverseRatio = 0;
  lastWinTime = 0;
  sessionStartTime = 0;

  /** Consecutive outcomes (the card's badge). */
  streak = { wins: 0, losses: 0 };
  /** Percent. */
  confidence = 0;
  dominantMode: string | null = null;
  signalCount = 0;

  /** Armed by 5 misses in a row; 0 to 4. */
  recoveryArmed = false;
  recoveryLevel = 0;
  /** Wins since the level last went down. */
  recoveryWins = 0;
  /** The run of misses that last set the level. */
  recoveryLosses = 0;
}

/** The winning run of targets is locked for one more spin. */
export interface HeatLock {
  turns: number;
  numbers: number[];
}

/** Opens the profile of a new game's dealer; only the newest profiles are kept. */
export function openDealerProfile(sniper: SniperState, key: string): void {
  sniper.currentDealerKey = key;
  sniper.dealerQuality = 'unknown';
  sniper.dealerWinRate = 0;
  sniper.dealerLocked = false;
  rateDealer(sniper);
}

function pruneProfiles(profiles: Record<string, DealerProfile>, keep: string): void {
  const keys = Object.keys(profiles);
  for (const key of keys.slice(0, Math.max(0, keys.length - KEPT_PROFILES))) if (key !== keep) delete profiles[key];
}

/** Quality of the current dealer from its profile, once it holds 5 outcomes. */
export function rateDealer(sniper: SniperState): void {
  const profile = sniper.dealerProfiles[sniper.currentDealerKey];
  const outcomes = profile ? profile.wins + profile.losses : 0;
  if (!profile || outcomes < 5) return;
  sniper.dealerWinRate = Math.round((profile.wins / outcomes) * 100);
  if (sniper.dealerWinRate >= 25) {
    sniper.dealerQuality = 'good';
    sniper.dealerLocked = true;
  } else if (sniper.dealerWinRate < 15) {
    sniper.dealerQuality = 'bad';
    sniper.dealerLocked = false;
  } else {
    sniper.dealerQuality = 'neutral';
  }
}

function learnMode(sniper: SniperState, mode: string | null, hit: boolean): void {
  if (mode === null || !(mode in sniper.modeWeights)) return;
  const weight = sniper.modeWeights[mode];
  if (hit) {
    sniper.modeWeights[mode] = Math.min(WEIGHT_MAX, weight + 0.2);
    if (sniper.focusMode === mode) {
      sniper.focusModeWins += 1;
      sniper.focusModeLosses = 0;
    } else if (sniper.focusModeWins < 2) {
      sniper.focusMode = mode;
      sniper.focusModeWins = 1;
      sniper.focusModeLosses = 0;
    }
    return;
  }
  sniper.modeWeights[mode] = Math.max(WEIGHT_MIN, weight - 0.06);
  if (sniper.focusMode !== mode) return;
  sniper.focusModeLosses += 1;
  if (sniper.focusModeLosses >= 3) {
    sniper.focusMode = null;
    sniper.focusModeWins = 0;
    sniper.focusModeLosses = 0;
  }
}

function countDealerOutcome(sniper: SniperState, hit: boolean): void {
  const key = sniper.currentDealerKey;
  if (!sniper.dealerProfiles[key]) {
    sniper.dealerProfiles[key] = { wins: 0, losses: 0 };
    pruneProfiles(sniper.dealerProfiles, key);
  }
  const profile = sniper.dealerProfiles[key];
  if (hit) profile.wins += 1;
  else profile.losses += 1;
  rateDealer(sniper);
}

/** Five misses in a row arm the level; a miss while armed puts it at the top, every two wins take one off. */
function moveRecovery(sniper: SniperState, hit: boolean): void {
  if (hit) {
    if (sniper.recoveryLevel === 0) return;
    sniper.recoveryWins += 1;
    if (sniper.recoveryWins % 2 === 0) sniper.recoveryLevel -= 1;
    if (sniper.recoveryLevel === 0) {
      sniper.recoveryArmed = false;
      sniper.recoveryWins = 0;
    }
    return;
  }
  if (sniper.coldStreak >= RECOVERY_TRIGGER) sniper.recoveryArmed = true;
  if (!sniper.recoveryArmed) return;
  sniper.recoveryLevel = RECOVERY_TOP;
  sniper.recoveryWins = 0;
  sniper.recoveryLosses = sniper.coldStreak;
}

function patternReset(sniper: SniperState): void {
  log.info('[SNIPER v5.2] 🔃 PATTERN RESET: Mémoire réinitialisée');
  sniper.modeWeights = { ...DEFAULT_MODE_WEIGHTS, reverse: 1 };
  sniper.positionHits = new Array<number>(37).fill(0);
  sniper.followPatterns = {};
  sniper.focusMode = null;
  sniper.sessionWins = 0;
  sniper.sessionLosses = 0;
}

export interface Evaluation {
  hit: boolean;
  /** The winning targets, locked for the next spin. */
  heatLock: HeatLock | null;
}

/**
 * Judges the previous run's targets against the newest number x: mode weights and focus, streaks, the dealer
 * profile, the session's outcomes, cycle, stop and recovery, the pattern reset. `saveMemory` runs when the
 * history length is a multiple of 5.
 */
export function evaluate(
  sniper: SniperState,
  x: number,
  historyLength: number,
  now: number,
  saveMemory: () => void,
): Evaluation {
  const hit = sniper.lastPredictions.includes(x);
  const mode = sniper.dominantMode;
  learnMode(sniper, mode, hit);

  if (hit) {
    sniper.hotStreak += 1;
    sniper.coldStreak = 0;
  } else {
    sniper.coldStreak += 1;
    sniper.hotStreak = 0;
  }
  if (historyLength >= 10) countDealerOutcome(sniper, hit);

  let heatLock: HeatLock | null = null;
  if (hit) {
    sniper.streak = { wins: sniper.streak.wins + 1, losses: 0 };
    sniper.sessionWins += 1;
    sniper.lastWinTime = now;
    if (mode !== null && mode in sniper.successByMode) sniper.successByMode[mode] += 1;
    heatLock = { turns: 1, numbers: [...sniper.lastPredictions] };
    log.info(`[AUTO] 🔥 HEAT MODE v3.0: Gain ${(mode ?? 'mixed').toUpperCase()}! Lock 1 tour sur ${heatLock.numbers.length} nums`);
  } else {
    sniper.streak = { wins: 0, losses: sniper.streak.losses + 1 };
    sniper.sessionLosses += 1;
  }
  moveRecovery(sniper, hit);

  sniper.recentResults.push(hit ? 'W' : 'L');
  if (sniper.recentResults.length > 20) sniper.recentResults.shift();
  if (sniper.recentResults.length >= 10) {
    const wins = sniper.recentResults.slice(-10).filter((r) => r === 'W').length;
    sniper.cycleState = wins >= 6 ? 'hot' : wins <= 2 ? 'cold' : 'neutral';
  }

  const net = sniper.sessionWins - sniper.sessionLosses;
  if (net <= -15) {
    if (!sniper.sessionStopped) log.info('[SNIPER v9.1] 🛑 SESSION LIMIT: -15 → STOP RECOMMANDÉ');
    sniper.sessionStopped = true;
  } else if (net > -8) {
    sniper.sessionStopped = false;
  }

  if (sniper.sessionLosses >= 10 && sniper.sessionWins < 3) patternReset(sniper);

  if (mode !== null && mode in sniper.totalByMode) sniper.totalByMode[mode] += 1;
  if (historyLength % 5 === 0) saveMemory();
  return { hit, heatLock };
}

/**
 * A new SNIPER session: outcomes, stop, recent results, cycle, streak and recovery start over. The learned
 * weights, patterns, dealer profiles, position hits and the hot and cold streaks stay.
 */
export function resetSession(sniper: SniperState, now: number): void {
  sniper.sessionWins = 0;
  sniper.sessionLosses = 0;
  sniper.sessionStartTime = now;
  sniper.lastWinTime = now;
  sniper.sessionStopped = false;
  sniper.recentResults = [];
  sniper.cycleState = 'neutral';
  sniper.streak = { wins: 0, losses: 0 };
  sniper.recoveryArmed = false;
  sniper.recoveryLevel = 0;
  sniper.recoveryWins = 0;
  sniper.recoveryLosses = 0;
}
