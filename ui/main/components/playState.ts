// The state of play, at the head of the dock's "Prochaine mise" line: in play, paused (by the player or a stop) or
// observing, and why when play is held.

import type { ObservationStatus } from '../game/observation';

export type PlayKind = 'playing' | 'paused' | 'observing';

export interface PlayState {
  kind: PlayKind;
  label: string;
  /** Why play is held; null while it is in play (the next bet then says what is staked or why nothing is). */
  reason: string | null;
}

export interface PlayFacts {
  paused: boolean;
  /** Observation mode's status while it is on. */
  observation: ObservationStatus | null;
  /** What the money limits said when they paused play (a stop, the pause after losses), while it lasts. */
  limitNotice: string | null;
}

export function playState({ paused, observation, limitNotice }: PlayFacts): PlayState {
  if (paused && observation) {
    const progress = `${observation.seen}/${observation.length} spins`;
    return { kind: 'observing', label: '👁️ Observation', reason: limitNotice ? `${limitNotice} · ${progress}` : progress };
  }
  if (paused) return { kind: 'paused', label: '⏸ En pause', reason: limitNotice ?? 'pause manuelle, « Reprendre » pour miser' };
  return { kind: 'playing', label: '▶ En jeu', reason: null };
}
