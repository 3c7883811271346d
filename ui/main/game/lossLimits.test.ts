import { describe, expect, it } from 'vitest';
import { checkLimit } from './lossLimits';

describe('the loss-management fields', () => {
  it.each([
    ['martingaleMax', 7, 7],
    ['martingaleMax', 1, 'Martingale max : un nombre entier de 2 à 15'],
    ['martingaleMax', 16, 'Martingale max : un nombre entier de 2 à 15'],
    ['martingaleMax', 2.5, 'Martingale max : un nombre entier de 2 à 15'],
    ['autoPauseAfterLosses', 2, 'Pause auto après pertes : un nombre entier de 3 à 15'],
    ['alertAfterLosses', 10, 10],
    ['totalStakeLimit', 0.3, 0.3],
    ['totalStakeLimit', 0.05, 'Limite de Mise Totale (€) : un montant à deux décimales de 0,1 à 1\u202f000\u202f000'],
    ['totalStakeLimit', 0.555, 'Limite de Mise Totale (€) : un montant à deux décimales de 0,1 à 1\u202f000\u202f000'],
    ['totalStakeLimit', 1e6, 1e6],
    ['totalStakeLimit', 1e6 + 1, 'Limite de Mise Totale (€) : un montant à deux décimales de 0,1 à 1\u202f000\u202f000'],
    ['sessionLossMax', -60, -60],
    ['sessionLossMax', 0, 0],
    ['sessionLossMax', -55.5, -55.5],
    ['sessionLossMax', -55.555, 'Perte session max (€) : un montant à deux décimales de −1\u202f000\u202f000 à 0'],
    ['sessionLossMax', 10, 'Perte session max (€) : un montant à deux décimales de −1\u202f000\u202f000 à 0'],
    ['observationSpins', NaN, 'Spins à observer avant reprise : un nombre entier de 5 à 30'],
  ] as const)('%s = %s gives %s', (key, value, expected) => {
    expect(checkLimit(key, value)).toEqual(typeof expected === 'number' ? { value: expected } : { error: expected });
  });
});
