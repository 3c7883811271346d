// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { setLogSink } from '../log';
import MainScreen from './MainScreen.svelte';
import { createBetPlacement } from './betting/betPlacement';
import { createSession } from './session/session';
import { createSimulation } from './simulation/simulation';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, settle } from './testing/fakes';
import { type ScreenActions, buildMainScreen } from './wiring';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

async function mount(actionsFor: (session: ReturnType<typeof createSession>, clock: FakeClock) => ScreenActions = () => ({})) {
  const clock = new FakeClock();
  const session = createSession({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth() });
  const view = render(MainScreen, { screen: { session, actions: actionsFor(session, clock) } });
  await clock.advance(0);
  const cell = (n: number) => view.container.querySelector(`.table [data-number="${n}"]`) as HTMLElement;
  const history = () => [...screen.getByTestId('history').querySelectorAll('.ball')].map((b) => Number(b.textContent));
  const key = async (key: string, target: Element | Window = window) => {
    await fireEvent.keyDown(target, { key });
    await settle();
  };
  return { session, clock, view, cell, history, key };
}

describe('main screen', () => {
  it('starts a game from "Démarrer", enables a method in the fixed-method view and follows the spins', async () => {
    const { session, cell, history } = await mount();
    expect(screen.getByText('Aucun historique')).toBeTruthy();

    await fireEvent.click(screen.getByText('▶ Démarrer'));
    const dialog = screen.getByRole('dialog', { name: 'Démarrer une partie' });
    await fireEvent.input(dialog.querySelector('[data-field="capital"]')!, { target: { value: '100' } });
    await fireEvent.click(dialog.querySelector('[data-chip="3"]')!);
    await fireEvent.click(within(dialog).getByText('Valider & démarrer'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('balance').textContent).toBe('100,00');
    expect(screen.getByTestId('chip').textContent).toBe('1€');

    await fireEvent.click(screen.getByRole('tab', { name: 'Méthodes' }));
    expect(screen.getByText('DÉTECTEUR')).toBeTruthy();
    expect(screen.getByText('Analyse en cours... (0/5 spins)')).toBeTruthy();
    const next = screen.getByLabelText('Page suivante');
    let card: Element | null = null;
    while (!card && !(next as HTMLButtonElement).disabled) {
      await fireEvent.click(next);
      card = document.querySelector('[data-method="Douzaine Or"]');
    }
    await fireEvent.click(within(card as HTMLElement).getByRole('switch'));
    expect(session.state.methods.find((m) => m.name === 'Douzaine Or')!.enabled).toBe(true);
    expect(cell(5).classList.contains('covered')).toBe(true);
    expect(cell(20).classList.contains('covered')).toBe(false);

    await fireEvent.click(cell(20));
    await settle();
    expect(screen.getByTestId('balance').textContent).toBe('87,00');
    expect(screen.getByTestId('level').textContent).toBe('x2');
    // Level 2 would stake 28 € on the 14 numbers (the zero, the repeated 20): "Limite de Mise Totale" starts at
    // 15 % of the capital (15 €), so one chip each, 14 €, and 5 pays 36 €.
    expect(screen.getByTestId('stake').textContent).toBe('14,00');
    await fireEvent.click(cell(5));
    await settle();
    expect(screen.getByTestId('balance').textContent).toBe('109,00');
    expect(history()).toEqual([5, 20]);
    expect(cell(5).classList.contains('last')).toBe(true);
  }, 20_000);

  it('enters numbers from the keyboard, but not while typing in a field or without the focus', async () => {
    const { history, key } = await mount();
    let focused = false;
    document.hasFocus = () => focused;
    await key(' ');
    expect(screen.queryByRole('dialog')).toBeNull();
    focused = true;
    await key(' ');
    expect(screen.getByRole('dialog', { name: 'Entrer un numéro' })).toBeTruthy();
    await key('3');
    await key('7');
    expect(screen.getByTestId('typed').textContent).toBe('7');
    await key('Enter');
    expect(history()).toEqual([7]);
    expect(screen.queryByRole('dialog')).toBeNull();
    for (const k of [' ', '2', '5', ' ', '8']) await key(k);
    expect(history()).toEqual([8, 25, 7]);
    // Straight on the screen: a digit that may grow opens the dialog and waits, one that cannot enters at once.
    await key('1');
    expect(screen.getByTestId('typed').textContent).toBe('1');
    await key('7');
    await key('9');
    expect(history()).toEqual([9, 17, 8, 25, 7]);
    expect(screen.queryByRole('dialog')).toBeNull();

    await fireEvent.click(screen.getByText('▶ Démarrer'));
    const field = screen.getByRole('dialog').querySelector('[data-field="capital"]')!;
    for (const k of [' ', '5']) await key(k, field);
    expect(screen.queryByRole('dialog', { name: 'Entrer un numéro' })).toBeNull();
    expect(history()).toEqual([9, 17, 8, 25, 7]);
  });

  it('keeps the keys from the game while a dialog is open, and closes it on Escape', async () => {
    const { history, key } = await mount();
    document.hasFocus = () => true;
    await fireEvent.click(screen.getByTitle('Outils'));
    await fireEvent.click(screen.getByTitle('Bankroll'));
    for (const k of [' ', '8']) await key(k);
    expect(screen.queryByRole('dialog', { name: 'Entrer un numéro' })).toBeNull();
    expect(history()).toEqual([]);
    await key('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();

    await key(' ');
    await key('2');
    await key('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    // What was typed went with the dialog: the next digit is a number of its own.
    await key('8');
    expect(history()).toEqual([8]);
  });

  it('asks before "Effacer l\'historique" clears the game', async () => {
    const { session, cell, history } = await mount();
    await fireEvent.click(cell(7));
    await settle();
    await fireEvent.click(screen.getByTitle("Effacer l'historique"));
    const dialog = screen.getByRole('dialog', { name: "Effacer l'historique" });
    await fireEvent.click(within(dialog).getByText('Annuler'));
    expect(history()).toEqual([7]);
    await fireEvent.click(screen.getByTitle("Effacer l'historique"));
    await fireEvent.click(within(screen.getByRole('dialog')).getByText('Effacer'));
    await settle();
    expect(history()).toEqual([]);
    expect(session.state.tour).toBe(0);
  });

  it('cycles the history limit on a click and lifts it on a double click', async () => {
    const { session } = await mount();
    const button = screen.getByTestId('history-limit');
    expect(button.textContent).toBe('50');
    await fireEvent.click(button, { detail: 1 });
    expect(button.textContent).toBe('100');
    await fireEvent.click(button, { detail: 1 });
    await fireEvent.click(button, { detail: 2 });
    await fireEvent.dblClick(button);
    expect(button.textContent).toBe('∞');
    expect(session.state.maxHistorySize).toBe(100);
  });

  it('opens the tools panel and its side panels', async () => {
    const { session } = await mount();
    await fireEvent.click(screen.getByTitle('Outils'));
    await fireEvent.click(screen.getByTitle('Historique'));
    expect(screen.getByText('Aucune session sauvegardée')).toBeTruthy();
    await fireEvent.click(screen.getByText('💾 Sauvegarder session actuelle'));
    expect(screen.getByText('0 spins')).toBeTruthy();
    await fireEvent.click(screen.getByLabelText('Fermer'));

    await fireEvent.click(screen.getByTitle('Outils'));
    await fireEvent.click(screen.getByTitle('Gestion Pertes'));
    await fireEvent.click(screen.getByText('Activer Mode Observation'));
    expect(session.state.paused).toBe(true);
    expect(screen.getByText('▶️ Quitter Mode Observation')).toBeTruthy();
    expect(screen.getByText('Reprendre')).toBeTruthy();
  });

  it('imports the history into Markov from the info row and from the tools panel, shown from 2 numbers', async () => {
    const clock = new FakeClock();
    const built = buildMainScreen({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth(), native: null });
    const { session, predictors } = built;
    render(MainScreen, { screen: built });
    await clock.advance(0);
    await session.onNumber(7);
    await settle();
    expect(screen.queryByTitle('Importer 1 spins dans Markov')).toBeNull();
    for (const n of [8, 9]) await session.onNumber(n);
    await session.clearHistory();
    for (const n of [1, 2, 3]) await session.onNumber(n);
    await settle();
    expect(predictors.trackers.markov.totalTransitions).toBe(4);

    await fireEvent.click(screen.getByTitle('Importer 3 spins dans Markov'));
    expect(predictors.trackers.markov.totalTransitions).toBe(2);
    await fireEvent.click(screen.getByTitle('Outils'));
    const tools = screen.getByTitle('Importer spins (3)') as HTMLButtonElement;
    expect(tools.disabled).toBe(false);
    await fireEvent.click(tools);
    expect(predictors.trackers.markov.totalTransitions).toBe(2);
  });

  it('"Miser" reads "Mise..." and is disabled while the clicks go, then tells how many were made', async () => {
    let release = () => {};
    const calibration = { chips: { '0.1': { x: 1, y: 1 } }, numbers: { '5': { x: 2, y: 2 } }, doubler: null, clickDelay: 0.2 };
    const { session } = await mount((session, clock) => ({
      betting: createBetPlacement({
        state: session.state,
        click: () => new Promise((resolve) => (release = () => resolve(null))),
        calibration: { get: () => calibration, reload: () => {} },
        wait: async () => {},
        random: () => 0,
        clock,
        plan: () => get(session).stake,
      }),
    }));
    const bet = screen.getByText('Miser') as HTMLButtonElement;
    await fireEvent.click(bet);
    expect(screen.getByText('Aucune méthode activée')).toBeTruthy();

    session.state.methods.find((m) => m.name === 'Douzaine Or')!.fixedNumbers = [5];
    session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
    session.state.playZero = false;
    await fireEvent.click(bet);
    expect([bet.textContent, bet.disabled]).toEqual(['Mise...', true]);
    release();
    await settle();
    release();
    await settle();
    expect([bet.textContent, bet.disabled]).toEqual(['Miser', false]);
    expect(screen.getByTestId('bet-message').textContent).toBe('✅ Mise placée : 1 clics numéros');
  });

  it('shows the observation quality beside "Reprendre" and says when it is good over a full window', async () => {
    const { session } = await mount();
    session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
    session.setLimit('observationSpins', 5);
    session.enterObservation();
    await settle();
    expect(screen.getByTestId('observation-quality').textContent).toBe('En attente');
    for (const n of [1, 2, 3, 4, 5]) await session.onNumber(n);
    await settle();
    expect(screen.getByTestId('observation-quality').textContent).toBe('Bonne');
    expect(screen.getByTestId('observation-ready').textContent).toContain('vous pouvez reprendre les mises');
    await fireEvent.click(screen.getByText('Reprendre'));
    expect(screen.queryByTestId('observation-quality')).toBeNull();
  });

  it('the simulation panel runs generated spins and stops when it is closed', async () => {
    const { session, clock } = await mount((session, clock) => ({
      simulation: createSimulation({
        isPaused: () => session.state.paused,
        onNumber: (n) => session.onNumber(n),
        playSniper: () => session.playOnly('SNIPER'),
        clock,
        random: () => 0.3,
      }),
    }));
    await fireEvent.click(screen.getByLabelText('Mode Simulation'));
    const panel = screen.getByRole('dialog', { name: 'Mode Simulation' });
    expect(within(panel).getByText('Simule un vrai croupier avec signature (std 3-7). Change de croupier tous les 50-150 spins.')).toBeTruthy();
    expect(within(panel).getAllByRole('button').map((b) => b.textContent!.trim())).toEqual([
      '✕', 'Croupier Biaisé', '100% Random', '500', '1k', '2k', '5k', '10k', 'Lancer 500 spins',
    ]);
    await fireEvent.click(within(panel).getByText('100% Random'));
    expect(within(panel).getByText('Spins purement aléatoires (roulette européenne 0-36).')).toBeTruthy();
    await fireEvent.input(within(panel).getByTestId('sim-speed'), { target: { value: '100' } });
    expect(within(panel).getByText(/Vitesse:/).textContent).toBe('Vitesse: 100ms/spin');
    await fireEvent.click(within(panel).getByText('1k'));
    await fireEvent.click(within(panel).getByText('Lancer 1000 spins'));
    await clock.advance(300);
    expect(within(panel).getByTestId('sim-progress').textContent).toBe('3/1000');
    expect(within(panel).getByTestId('sim-capital').textContent!.trim()).toBe('300€');
    expect(within(panel).getByTestId('sim-profit').textContent).toBe('+0,00€');
    expect(within(panel).getByTestId('sim-winrate').textContent).toBe('0%');
    expect(within(panel).getByText('Arrêter la simulation')).toBeTruthy();
    await fireEvent.click(within(panel).getByLabelText('Fermer'));
    await clock.advance(1000);
    expect(session.state.tour).toBe(3);

    // While play is paused a run would stop at once: the start button says so and waits.
    session.togglePause();
    await fireEvent.click(screen.getByLabelText('Mode Simulation'));
    expect(screen.getByText('Jeu en pause : reprenez le jeu pour lancer la simulation.')).toBeTruthy();
    expect((screen.getByText('Lancer 1000 spins') as HTMLButtonElement).disabled).toBe(true);
  });

  // The web view runs no `beforeunload` when its window closes; `pagehide` it does.
  it('ends the session when the page is hidden for good (the window closes), and no more once unmounted', async () => {
    const { session, view } = await mount();
    const closePage = vi.spyOn(session, 'closePage');
    window.dispatchEvent(new Event('pagehide'));
    expect(closePage).toHaveBeenCalledTimes(1);
    view.unmount();
    window.dispatchEvent(new Event('pagehide'));
    expect(closePage).toHaveBeenCalledTimes(1);
  });
});
