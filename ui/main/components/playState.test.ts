import { describe, expect, it } from 'vitest';
import { type PlayFacts, playState } from './playState';

const facts = (over: Partial<PlayFacts>): PlayFacts => ({
  paused: false,
  observation: null,
  limitNotice: null,
  stake: 3.3,
  held: null,
  methodsOn: 1,
  coveredCount: 11,
  ...over,
});
const watching = { quality: 'waiting', label: 'En attente', seen: 3, length: 10, readyToResume: false } as const;

describe('the state of play', () => {
  it.each<[string, Partial<PlayFacts>, string, string]>([
    ['a staked spin', {}, 'playing', '3,30 € au prochain spin'],
    ['no method on', { stake: 0, methodsOn: 0, coveredCount: 0 }, 'idle', 'aucune mise : aucune méthode active'],
    ['a method on without targets', { stake: 0, coveredCount: 0 }, 'idle', 'aucune mise : aucun numéro ciblé'],
    [
      'a plan a money limit holds',
      { stake: 0, held: 'Limite de Mise Totale : une mise de 12,00 € dépasse 5,00 €' },
      'held',
      'Limite de Mise Totale : une mise de 12,00 € dépasse 5,00 €',
    ],
    ["the player's pause", { paused: true, stake: 0 }, 'paused', 'pause manuelle : « Reprendre » pour miser'],
    ['a stop', { paused: true, limitNotice: 'Stop loss atteint : −36,00 €' }, 'paused', 'Stop loss atteint : −36,00 €'],
    ['observation chosen', { paused: true, observation: watching }, 'observing', 'sans mise · 3/10 spins observés'],
    [
      'observation after losses',
      { paused: true, observation: watching, limitNotice: 'Pause auto après 4 pertes consécutives' },
      'observing',
      'Pause auto après 4 pertes consécutives · 3/10 spins observés',
    ],
  ])('%s', (_, over, kind, reason) => {
    expect(playState(facts(over))).toMatchObject({ kind, reason });
  });

  it('a pause says more than a hold, and a stake left over from before a pause does not make it "playing"', () => {
    expect(playState(facts({ paused: true, stake: 5 })).kind).toBe('paused');
    expect(playState(facts({ paused: true, held: 'Stop loss : …' })).kind).toBe('paused');
  });
});
