import { describe, expect, it } from 'vitest';
import { type PlayFacts, playState } from './playState';

const watching = { quality: 'waiting', label: 'En attente', seen: 3, length: 10, readyToResume: false } as const;

describe('the state of play', () => {
  it.each<[string, PlayFacts, string, string | null]>([
    ['a game in play', { paused: false, observation: null, limitNotice: null }, 'playing', null],
    ["the player's pause", { paused: true, observation: null, limitNotice: null }, 'paused', 'pause manuelle, « Reprendre » pour miser'],
    ['a stop', { paused: true, observation: null, limitNotice: 'Stop loss atteint : −36,00 €' }, 'paused', 'Stop loss atteint : −36,00 €'],
    ['observation chosen', { paused: true, observation: watching, limitNotice: null }, 'observing', '3/10 spins'],
    [
      'observation after losses',
      { paused: true, observation: watching, limitNotice: 'Pause auto après 4 pertes consécutives' },
      'observing',
      'Pause auto après 4 pertes consécutives · 3/10 spins',
    ],
  ])('%s', (_, facts, kind, reason) => {
    expect(playState(facts)).toMatchObject({ kind, reason });
  });
});
