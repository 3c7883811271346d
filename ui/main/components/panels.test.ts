import { describe, expect, it } from 'vitest';
import { bankrollAdvice, computeAlerts, currentRun, exportCsv } from './panels';
import { type ScreenState, initialState } from '../game/state';
import { coreSteps } from '../game/coreEngines';
import { createSession } from '../session/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';

function stateWith(over: Partial<ScreenState> = {}, enabled: string[] = []): ScreenState {
  const state = { ...initialState(), ...over };
  for (const m of state.methods) m.enabled = enabled.includes(m.name);
  return state;
}

describe('CSV export', () => {
  const now = Date.UTC(2025, 2, 9, 23, 30);
  const header = 'Spin,Numéro,Couleur,Numéros misés,Mise totale (€),Résultat,Solde (€)';

  it('holds only the header for an empty history, after the byte-order mark, named by the UTC date', () => {
    expect(exportCsv(stateWith(), now)).toEqual({ name: 'ravoline_export_2025-03-09.csv', content: `\uFEFF${header}\n` });
  });

  /** A game of "Douzaine Or" at 1 € on 100 €, without the zero and repetition extras. */
  async function played(storage = new MemoryStorage()) {
    const clock = new FakeClock();
    const session = createSession({ storage, clock, cloud: new FakeCloud(), auth: new FakeAuth(null), steps: coreSteps() });
    session.attach();
    await clock.advance(0);
    return { session, storage, clock };
  }

  it('writes each spin as it was played: the numbers and total staked, won, lost or observed, and the balance after', async () => {
    const { session, storage, clock } = await played();
    await session.startNewGame({ capital: 100, stopGain: 1000, stopLoss: -100, chipIndex: 3, keepHistory: false, playZero: false, playRepetition: false });
    session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
    // 20 loses the 12 €, 5 wins at level 2 (one chip a number within the 15 € total-stake limit), 30 loses 12 €,
    // then 31 comes while play is paused: observed.
    for (const n of [20, 5, 30]) await session.onNumber(n);
    session.togglePause();
    await session.onNumber(31);
    const dozen = '1 2 3 4 5 6 7 8 9 10 11 12';
    const expected = [
      header,
      '4,31,Noir,,"0,00",OBSERVÉ,"100,00"',
      `3,30,Rouge,${dozen},"12,00",PERDU,"100,00"`,
      `2,5,Rouge,${dozen},"12,00",GAGNÉ,"112,00"`,
      `1,20,Noir,${dozen},"12,00",PERDU,"88,00"`,
    ].join('\n');
    expect(exportCsv(session.state, now).content).toBe(`\uFEFF${expected}\n`);
    // The plays come back with the history after a restart.
    await clock.advance(5000);
    const again = await played(storage);
    expect(exportCsv(again.session.state, now).content).toBe(`\uFEFF${expected}\n`);
  });

  it('gives a number entered without its play kept only its number', () => {
    const state = stateWith({ history: [7, 3], tour: 2, plays: [{ n: 7, numbers: [7], stake: 1, outcome: 'won', balance: 135 }] });
    expect(exportCsv(state, now).content.split('\n').slice(1, 3)).toEqual(['2,7,Rouge,7,"1,00",GAGNÉ,"135,00"', '1,3,Rouge,,,,']);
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
    [0, 100, 'Risque OK', "Aucune mise au prochain spin : rien n'est engagé sur votre capital."],
    [0, 0, 'Risque OK', "Aucune mise au prochain spin : rien n'est engagé sur votre capital."],
    [1, 0, 'Risque ÉLEVÉ', 'Capital épuisé : il ne couvre plus aucune mise.'],
    [1, -5, 'Risque ÉLEVÉ', 'Capital épuisé : il ne couvre plus aucune mise.'],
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
