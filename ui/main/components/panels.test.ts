import { describe, expect, it } from 'vitest';
import { bankrollAdvice, computeAlerts, currentRun, exportCsv } from './panels';
import { type ScreenState, initialState } from '../game/state';

function stateWith(over: Partial<ScreenState> = {}, enabled: string[] = []): ScreenState {
  const state = { ...initialState(), ...over };
  for (const m of state.methods) m.enabled = enabled.includes(m.name);
  return state;
}

describe('CSV export', () => {
  const now = Date.UTC(2025, 2, 9, 23, 30);

  it('holds only the header for an empty history, named by the UTC date', () => {
    expect(exportCsv(stateWith(), now)).toEqual({
      name: 'ravoline_export_2025-03-09.csv',
      content: 'Spin,Numéro,Couleur,Méthodes Actives,Résultat\n',
    });
  });

  it('numbers the rows from the newest and judges them against the methods enabled now', () => {
    const state = stateWith({ history: [0, 20, 5], lastSpun: 0, playRepetition: false }, ['Douzaine Or', 'Suiveuse']);
    expect(exportCsv(state, now).content.split('\n').slice(1, 4)).toEqual([
      '3,0,Vert,Suiveuse; Douzaine Or,GAGNÉ',
      '2,20,Noir,Suiveuse; Douzaine Or,PERDU',
      '1,5,Rouge,Suiveuse; Douzaine Or,GAGNÉ',
    ]);
  });
});

describe('alerts', () => {
  it('warns of a long gap, a weak hit rate and a capital near the stop loss', () => {
    const state = stateWith({ history: [...new Array(25).fill(20), 1], playZero: false, playRepetition: false }, ['Douzaine Or']);
    state.methods.find((m) => m.name === 'Douzaine Or')!.misses = 25;
    state.methods.find((m) => m.name === 'Douzaine Or')!.stakeSpent = 85;
    expect(computeAlerts(state)).toEqual([
      { type: 'warning', method: 'Douzaine Or', message: 'Écart de 25 spins sans gain!' },
      { type: 'danger', method: 'Douzaine Or', message: 'Performance faible: 3,8% (théo: 32,4%)' },
      { type: 'danger', method: 'Capital', message: 'Proche du stop loss! (-85,00€)' },
    ]);
    expect(computeAlerts(stateWith())).toEqual([]);
  });
});

describe('bankroll advice', () => {
  it.each([
    [13, 100, 'Risque ÉLEVÉ', 'Mise trop élevée (13,0% du capital). Réduisez le jeton.'],
    [6, 100, 'Risque MODÉRÉ', 'Mise à 6,0% du capital. Prudence recommandée.'],
    [2, 100, 'Risque OK', 'Mise à 2,0% du capital. Vous pouvez jouer ~16 spins.'],
  ])('stake %s on %s €: %s', (stake, capital, title, message) => {
    expect(bankrollAdvice(stake, capital)).toMatchObject({ title, message });
  });
});

describe('widget run', () => {
  it('counts the newest numbers in a row inside or outside the covered sets', () => {
    const state = stateWith({ history: [3, 7, 30, 1], lastSpun: 3, playZero: false }, ['Douzaine Or']);
    expect(currentRun(state)).toEqual({ hit: true, length: 2 });
    expect(currentRun({ ...state, history: [30, 3] })).toEqual({ hit: false, length: 1 });
    expect(currentRun(stateWith({ history: [3] }))).toBeNull();
  });
});
