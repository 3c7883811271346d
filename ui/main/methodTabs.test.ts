// @vitest-environment jsdom
// The IA and Suiveuse tabs of the methods panel, on the whole main screen.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../log';
import MainScreen from './MainScreen.svelte';
import { settle } from './testing/fakes';
import { openScreen } from './testing/screen';

let lines: string[] = [];
beforeAll(() => setLogSink((_, args) => lines.push(args.map(String).join(' '))));
afterEach(() => {
  cleanup();
  lines = [];
});

// The whole screen is drawn in jsdom: slow on a loaded machine.
const timeout = 30000;

async function mount() {
  const opened = await openScreen();
  const rendered = render(MainScreen, { screen: opened });
  await opened.clock.advance(0);
  const covered = () => [...rendered.container.querySelectorAll('.table [data-number].covered')].map((c) => Number((c as HTMLElement).dataset.number));
  const badges = () => [...screen.getByTestId('ai-numbers').querySelectorAll('.num')].map((b) => Number(b.textContent));
  const click = async (element: Element, detail = 1) => {
    await fireEvent.click(element, { detail });
    await settle();
  };
  return { ...opened, rendered, covered, badges, click };
}

describe('the IA tab', () => {
  it('launches the AI, shows its numbers covered on the table, cycles the count and hides "Lancer IA" in "IA Auto"', { timeout }, async () => {
    const { play, badges, covered, click } = await mount();
    await play(30, 8, 2, 25);
    await click(screen.getByText('Lancer IA'));
    expect(lines).toContain('[Ravoline] Ajoute au moins 5 spins.');
    expect(screen.getByText('OFF')).toBeTruthy();

    await play(17);
    await click(screen.getByText('Lancer IA'));
    expect(badges()).toHaveLength(13);
    expect(covered().sort((a, b) => a - b)).toEqual(badges().sort((a, b) => a - b));
    expect(screen.getByText('ON')).toBeTruthy();
    expect(screen.getByText('12 n°')).toBeTruthy();
    expect(screen.getByTestId('ai-quality').textContent).toMatch(/^⚖️BAL · (🔥 FORT|✓ OK|⚠️ Faible)$/);

    const count = screen.getByTestId('ai-count');
    await click(count);
    expect(count.textContent).toBe('17');
    await click(screen.getByText('Lancer IA'));
    expect(badges()).toHaveLength(17);

    expect(screen.getByText('IA Manuel')).toBeTruthy();
    await click(screen.getByRole('switch', { name: 'IA Auto' }));
    expect(screen.getByText('IA Auto')).toBeTruthy();
    expect(screen.queryByText('Lancer IA')).toBeNull();
  });

  it('switches the learning on a click and resets the weights on a double click without switching it', { timeout }, async () => {
    const { click } = await mount();
    const learning = screen.getByTestId('ai-learning');
    expect(learning.title).toBe('Clic: ON/OFF | Double-clic: Reset');
    expect(learning.textContent).toBe('📚 OFF');
    await click(learning);
    expect(learning.textContent).toBe('📚 ON');
    await click(learning);
    await click(learning, 2);
    await fireEvent.dblClick(learning);
    await settle();
    expect(learning.textContent).toBe('📚 ON');
    expect(lines).toContain('[LEARNING] Weights reset to defaults');
  });
});

describe('the Suiveuse tab', () => {
  it('adds the "+💤" candidate, sets the chip rules, and removes a tracked number on a click of its chip', { timeout }, async () => {
    const { play, enable, click, view } = await mount();
    await click(screen.getByRole('tab', { name: 'Suiveuse' }));
    await play(1, 2, 3, 4, 5);
    const add = screen.getByTestId('suiveuse-add');
    expect(add.textContent).toBe('+💤 0');
    await click(add);
    expect(add.textContent).toBe('+💤 6');
    expect(screen.getByTestId('suiveuse-count').textContent).toBe('1 n°');

    await fireEvent.change(screen.getByLabelText('+1 jeton après'), { target: { value: '3' } });
    await fireEvent.change(screen.getByLabelText('Max jetons'), { target: { value: '20' } });
    await fireEvent.click(screen.getByLabelText('Garder gagnants'));
    const suiveuse = () => view('suiveuse');
    expect([suiveuse().tours, suiveuse().maxChips, suiveuse().keepWinners]).toEqual([3, 20, true]);
    expect(screen.getByText('Garder les numéros gagnants (reset à 1 jeton)')).toBeTruthy();

    enable('Suiveuse Pro');
    await play(7, 8, 9);
    const chips = screen.getByTestId('tracked-numbers');
    expect(within(chips).getAllByRole('button').map((b) => b.textContent)).toEqual(['0x2', '7', '8', '9']);
    await click(within(chips).getByText('8'));
    expect(suiveuse().tracked.map((t) => t.n)).toEqual([0, 7, 9]);
    await click(screen.getByLabelText('Effacer les numéros suivis'));
    expect(within(chips).queryAllByRole('button')).toEqual([]);
  });
});

describe('switching a method on', () => {
  it('names what it turned off: the other fixed method, and SNIPER going from automatic to manual', { timeout }, async () => {
    const { session, actions, click } = await mount();
    actions.sniper!.setAutomatic(true);
    const notice = () => screen.queryByTestId('switch-notice')?.querySelector('span')?.textContent ?? null;
    const toggle = (name: string) => session.toggleMethod(session.state.methods.findIndex((m) => m.name === name));

    toggle('Douzaine Or');
    await settle();
    expect(notice()).toBe('Douzaine Or activée : AUTO-BET de SNIPER passé en MANUAL');
    await click(screen.getByRole('tab', { name: 'Sniper' }));
    expect(screen.getByTestId('sniper-auto').textContent?.trim()).toBe('MANUAL');
    toggle('Voisins Max');
    await settle();
    expect(notice()).toBe('Voisins Max activée : Douzaine Or désactivée');
    // Switching off turns nothing else off: the notice goes.
    toggle('Voisins Max');
    await settle();
    expect(notice()).toBeNull();
    toggle('Douzaine Or');
    toggle('Ravoline AI');
    await settle();
    expect(notice()).toBe('Ravoline AI activée : Douzaine Or désactivée');
    await click(within(screen.getByTestId('switch-notice')).getByLabelText('Fermer'));
    expect(notice()).toBeNull();
  });
});
