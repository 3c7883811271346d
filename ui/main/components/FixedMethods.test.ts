// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { createSession } from '../session/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import FixedMethods from './FixedMethods.svelte';
import { FAVORITES_KEY, createFavorites } from './favorites';
import { methodsPerPage } from '../game/methodFinder';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

function mount(storage = new MemoryStorage()) {
  const session = createSession({ storage, clock: new FakeClock(), cloud: new FakeCloud(), auth: new FakeAuth() });
  render(FixedMethods, { session, favorites: createFavorites(storage), onstats: () => {} });
  const cards = () => [...document.querySelectorAll('[data-method]')].map((c) => (c as HTMLElement).dataset.method);
  return { storage, cards };
}

describe('the method pages', () => {
  it('pin a starred method first, filter by family and by favourites, and keep the stars', async () => {
    const { storage, cards } = mount();
    await fireEvent.click(screen.getByLabelText('Page suivante'));
    const families = within(screen.getByRole('group', { name: 'Familles' }));
    await fireEvent.click(families.getByText('Colonnes'));
    expect(cards()).toEqual(['Colonne Alpha', 'Colonne Beta', 'Colonne Gamma']);
    await fireEvent.click(screen.getByLabelText('Épingler Colonne Gamma en favori'));
    expect(cards()[0]).toBe('Colonne Gamma');

    await fireEvent.click(families.getByText('Toutes'));
    expect(cards()[0]).toBe('Colonne Gamma');
    expect(cards()).toHaveLength(methodsPerPage(window.innerHeight));
    await fireEvent.click(families.getByText('★ Favoris (1)'));
    expect(cards()).toEqual(['Colonne Gamma']);
    expect(JSON.parse(storage.getItem(FAVORITES_KEY)!)).toEqual(['Colonne Gamma']);

    cleanup();
    const again = mount(storage);
    await fireEvent.click(screen.getByLabelText('Page suivante'));
    expect(again.cards()[0]).toBe('Colonne Gamma');
    await fireEvent.click(screen.getByLabelText('Retirer Colonne Gamma des favoris'));
    await fireEvent.click(within(screen.getByRole('group', { name: 'Familles' })).getByText('★ Favoris (0)'));
    expect(screen.getByText('Aucun favori : épinglez une méthode avec ☆')).toBeTruthy();
  });
});
