// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../log';
import MainScreen from './MainScreen.svelte';
import { createSession } from './session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, settle } from './testing/fakes';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

async function mount() {
  const clock = new FakeClock();
  const session = createSession({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth() });
  const view = render(MainScreen, { screen: { session, actions: {} } });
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
    await fireEvent.click(cell(5));
    await settle();
    expect(screen.getByTestId('balance').textContent).toBe('131,00');
    expect(history()).toEqual([5, 20]);
    expect(cell(5).classList.contains('last')).toBe(true);
  });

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

    await fireEvent.click(screen.getByText('▶ Démarrer'));
    const field = screen.getByRole('dialog').querySelector('[data-field="capital"]')!;
    await key(' ', field);
    expect(screen.queryByRole('dialog', { name: 'Entrer un numéro' })).toBeNull();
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
});
