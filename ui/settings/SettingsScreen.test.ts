// @vitest-environment jsdom
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { LocalCloud } from '../cloud/local';
import { resetLogSink, setLogSink } from '../log';
import { currentUser } from '../stores';
import SettingsScreen from './SettingsScreen.svelte';

let cloud: LocalCloud;
let uid: string;

async function show(navigate = vi.fn()) {
  render(SettingsScreen, { cloud, navigate, siteUrl: '', clipboard: { writeText: vi.fn() }, storage: null });
  return navigate;
}

const saveGame = (id: string, profit: number, createdAt: Date) =>
  cloud.admin.setDoc(`users/${uid}/sessions/${id}`, { profit, pnl: profit, spins: 12, createdAt });

beforeEach(async () => {
  setLogSink(null);
  cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1000 });
  const user = await cloud.createAccount('ana@example.org', 'secret-pass');
  uid = user.uid;
  currentUser.set(user);
});
afterEach(() => {
  cleanup();
  currentUser.set(null);
  resetLogSink();
});

describe('settings screen', () => {
  it('shows the account tab first, and the referral tab with the withdrawal held below 50 €', async () => {
    const navigate = await show();
    for (const text of ['Paramètres', 'Informations du compte', 'Sécurité', 'Zone de danger', 'Supprimer mon compte']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('ana@example.org');
    await fireEvent.click(screen.getByRole('button', { name: 'Retour' }));
    expect(navigate).toHaveBeenCalledWith('/');

    await fireEvent.click(screen.getByRole('tab', { name: 'Affiliation' }));
    await screen.findByDisplayValue('Lien pas encore disponible');
    const withdraw = screen.getByTestId('withdraw') as HTMLButtonElement;
    expect(withdraw.textContent?.trim()).toBe('Retirer 0,00€ (min. 50€)');
    expect(withdraw.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Copier le lien' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('lists twelve referrals as 12 and shows ten', async () => {
    const referrals = Array.from({ length: 12 }, (_, i) => ({ name: `Filleul ${i}`, date: new Date(2025, 0, i + 1), subscribed: i % 2 === 0 }));
    await cloud.admin.setDoc(`users/${uid}/affiliate/data`, { code: 'QVTEST01', earnings: 50, referrals });
    await show();
    await fireEvent.click(screen.getByRole('tab', { name: 'Affiliation' }));
    await screen.findByText('Mes filleuls (12)');
    expect(screen.getByTestId('referrals').querySelectorAll('li')).toHaveLength(10);
    expect(screen.getAllByText('Abonné')).toHaveLength(5);
    expect((screen.getByTestId('withdraw') as HTMLButtonElement).disabled).toBe(false);
  });

  it('shows "Pas assez de données" for one day of games, and the chart once there are two', async () => {
    await saveGame('a', 5, new Date(2025, 0, 6, 10));
    await saveGame('b', -2, new Date(2025, 0, 6, 11, 5));
    await show();
    await fireEvent.click(screen.getByRole('tab', { name: 'Stats' }));
    const recent = (await screen.findAllByTestId('recent-entry')).map((li) => li.textContent?.replace(/\s+/g, ' ').trim());
    expect(recent).toEqual(['06/01/2025 11:05 12 spins -2,00€', '06/01/2025 10:00 12 spins +5,00€']);
    expect(screen.getByText('Pas assez de données')).toBeTruthy();
    expect(screen.getByText('Jouez quelques sessions pour voir vos statistiques')).toBeTruthy();
    expect(screen.getByTestId('stats-won').textContent).toBe('1');
    expect(screen.getByTestId('stats-rate').textContent).toBe('50%');
    cleanup();

    await saveGame('c', 3, new Date(2025, 0, 7, 9));
    await show();
    await fireEvent.click(screen.getByRole('tab', { name: 'Stats' }));
    await screen.findByTestId('line-chart');
    expect(screen.getByTestId('chart-curve').getAttribute('stroke')).toBe('#00e676'); // 3 € after 3 €
    await fireEvent.click(screen.getByRole('button', { name: 'Année' }));
    await screen.findByText('Pas assez de données');
  });
});
