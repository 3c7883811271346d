// The state of play in one line under the action row: whether the next spin is staked, and why not when it is
// not (a stop, a pause after losses, the player's own pause, observation, a money limit, nothing in play).

import { formatMoney } from '../../money';
import type { ObservationStatus } from '../game/observation';

export type PlayKind = 'playing' | 'idle' | 'held' | 'paused' | 'observing';

export interface PlayState {
  kind: PlayKind;
  label: string;
  /** Why, or what is staked; always said. */
  reason: string;
}

export interface PlayFacts {
  paused: boolean;
  /** Observation mode's status while it is on. */
  observation: ObservationStatus | null;
  /** What the money limits said when they paused play (a stop, the pause after losses), while it lasts. */
  limitNotice: string | null;
  /** Euros staked on the next spin. */
  stake: number;
  /** The money limit that keeps the next spin from being staked, in words (the stake plan's hold). */
  held: string | null;
  methodsOn: number;
  coveredCount: number;
}

export function playState(facts: PlayFacts): PlayState {
  const { paused, observation, limitNotice, stake } = facts;
  if (paused && observation) {
    const progress = `${observation.seen}/${observation.length} spins observés`;
    return { kind: 'observing', label: '👁️ Observation', reason: limitNotice ? `${limitNotice} · ${progress}` : `sans mise · ${progress}` };
  }
  if (paused) return { kind: 'paused', label: '⏸ En pause', reason: limitNotice ?? 'pause manuelle : « Reprendre » pour miser' };
  if (facts.held) return { kind: 'held', label: '👁️ Tour observé', reason: facts.held };
  if (stake > 0) return { kind: 'playing', label: '▶ En jeu', reason: `${formatMoney(stake)} € au prochain spin` };
  const why = facts.methodsOn === 0 ? 'aucune méthode active' : facts.coveredCount === 0 ? 'aucun numéro ciblé' : 'mise nulle';
  return { kind: 'idle', label: '▶ En jeu', reason: `aucune mise : ${why}` };
}
