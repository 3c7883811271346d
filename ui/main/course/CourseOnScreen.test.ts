// @vitest-environment jsdom
// The game's course on the main screen: its curve opens the summary so far; a stop leaves a line that does not
// keep the table from taking numbers, and its "Bilan" opens the summary of the game it ended.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import MainScreen from '../MainScreen.svelte';
import { settle } from '../testing/fakes';
import { openScreen, quietGame } from '../testing/screen';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

async function mount() {
  const opened = await openScreen();
  const view = render(MainScreen, { screen: opened });
  await opened.clock.advance(0);
  const cell = (n: number) => view.container.querySelector(`.table [data-number="${n}"]`) as HTMLElement;
  const figures = () =>
    Object.fromEntries([...screen.getByTestId('game-report').querySelectorAll('dd')].map((d) => [(d as HTMLElement).dataset.figure, d.textContent]));
  return { ...opened, cell, figures };
}

describe("the game's course on the main screen", () => {
  it('a stop leaves a line, the table still takes numbers, and "Bilan" shows the game it ended', async () => {
    const { session, enable, play, cell, figures } = await mount();
    await session.startNewGame(quietGame({ stopGain: 30 }));
    enable('Douzaine Or');
    await play(20, 20, 5);
    await settle();
    expect(screen.getByTestId('game-ended').textContent).toContain('🏁 Partie terminée, objectif atteint : 3 spins, +36,00 €');
    expect(screen.queryByRole('dialog')).toBeNull();

    await fireEvent.click(cell(17));
    await settle();
    expect(session.state.history[0]).toBe(17);

    await fireEvent.click(within(screen.getByTestId('game-ended')).getByText('Bilan'));
    expect(screen.getByRole('dialog', { name: 'Partie terminée : objectif atteint' })).toBeTruthy();
    expect(figures()).toMatchObject({ Spins: '3', Résultat: '+36,00 €', 'Plus forte baisse': '-36,00 €' });
    await fireEvent.click(screen.getByText('Fermer'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByTestId('game-ended')).toBeNull();
  });

  it('the curve opens the game so far, and a new game opens the summary of the one it ended', async () => {
    const { session, enable, play, figures } = await mount();
    await session.startNewGame(quietGame());
    enable('Douzaine Or');
    await play(20, 5);
    await settle();
    await fireEvent.click(screen.getByTestId('course-curve'));
    expect(screen.getByRole('dialog', { name: 'Partie en cours' })).toBeTruthy();
    expect(figures()).toMatchObject({ Spins: '2', Misé: '36,00 €', Gagné: '72,00 €' });
    await fireEvent.click(screen.getByText('Fermer'));

    await session.startNewGame(quietGame());
    await settle();
    expect(screen.getByRole('dialog', { name: 'Partie terminée' })).toBeTruthy();
    expect(figures()).toMatchObject({ Résultat: '+36,00 €' });
  });
});
