import { IDBFactory } from 'fake-indexeddb';
import { get, writable } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetLogSink, setLogSink } from '../log';
import { LocalCloud } from '../cloud/local';
import type { CloudUser } from '../cloud/service';
import { requestResult } from '../idb';
import { deleteSpinLogDatabase, spinLogDatabaseName } from '../spinLogDatabase';
import { COPY_NOTICE_MS, createSettingsScreen, type SettingsDeps } from './screen';

const EMAIL = 'ana@example.org';
const PASSWORD = 'secret-pass';
const SITE = 'https://ravoline.example';

let cloud: LocalCloud;
let user: CloudUser;
let logs: unknown[][];

async function until(check: () => boolean | Promise<boolean>): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  throw new Error('condition never met');
}

function open(deps: Partial<SettingsDeps> = {}) {
  const navigate = vi.fn();
  const clipboard = { writeText: vi.fn(async () => {}) };
  const screen = createSettingsScreen({
    cloud,
    currentUser: writable(cloud.currentUser()),
    navigate,
    siteUrl: SITE,
    clipboard,
    storage: null,
    ...deps,
  });
  screen.show();
  return { screen, navigate, clipboard, form: () => get(screen.form), stats: () => get(screen.stats.state) };
}

const affiliatePath = () => `users/${user.uid}/affiliate/data`;

beforeEach(async () => {
  cloud = new LocalCloud({ indexedDB: new IDBFactory(), hashIterations: 1000 });
  user = await cloud.createAccount(EMAIL, PASSWORD);
  logs = [];
  setLogSink((_level, args) => logs.push(args));
});
afterEach(() => {
  vi.useRealTimers();
  resetLogSink();
});

describe('the account tab', () => {
  it.each([
    ['a confirmation that differs, tested before the length', 'abc', 'abd', 'Les mots de passe ne correspondent pas'],
    ['fewer than 6 characters', 'abcde', 'abcde', 'Le mot de passe doit contenir au moins 6 caractères'],
  ])('refuses %s before any call to the service', async (_case, next, confirmation, message) => {
    const { screen, form } = open();
    const reauthenticate = vi.spyOn(cloud, 'reauthenticate');
    screen.form.update((f) => ({ ...f, currentPassword: PASSWORD, newPassword: next, confirmPassword: confirmation }));
    await screen.changePassword();
    expect(form().errorMessage).toBe(message);
    expect(reauthenticate).not.toHaveBeenCalled();
  });

  it('says "Mot de passe actuel incorrect" for a wrong current password, then changes it with the right one', async () => {
    const { screen, form } = open();
    screen.openPasswordForm();
    screen.form.update((f) => ({ ...f, currentPassword: 'not-it', newPassword: 'brand-new-pass', confirmPassword: 'brand-new-pass' }));
    await screen.changePassword();
    expect(form().errorMessage).toBe('Mot de passe actuel incorrect');
    expect(form().passwordFormOpen).toBe(true);

    screen.form.update((f) => ({ ...f, currentPassword: PASSWORD }));
    await screen.changePassword();
    expect(form()).toMatchObject({
      successMessage: 'Mot de passe modifié avec succès',
      errorMessage: '',
      currentPassword: '',
      newPassword: '',
      confirmPassword: '',
      passwordFormOpen: false,
    });
    await cloud.signOut();
    expect((await cloud.signIn(EMAIL, 'brand-new-pass')).uid).toBe(user.uid);
  });

  it('saves the display name in the profile document and the account, and shows the document\'s name next time', async () => {
    const { screen, form } = open();
    expect(form()).toMatchObject({ displayName: '', email: EMAIL, loaded: true });
    screen.form.update((f) => ({ ...f, displayName: 'Ana B.' }));
    await screen.saveProfile();
    expect(form().successMessage).toBe('Profil mis à jour avec succès');
    expect((await cloud.admin.getDoc(`users/${user.uid}`)).data).toEqual({ displayName: 'Ana B.' });
    expect(cloud.currentUser()?.displayName).toBe('Ana B.');
    screen.destroy();

    await cloud.admin.setDoc(`users/${user.uid}`, { displayName: 'Nom du profil' });
    const again = open();
    await until(() => again.form().displayName === 'Nom du profil');
    again.screen.destroy();
  });

  it('shows a failed save in the error banner', async () => {
    const { screen, form } = open();
    await until(() => form().referral.link.startsWith(SITE));
    cloud.setFailure('permission-denied', 1);
    await screen.saveProfile();
    expect(form()).toMatchObject({ successMessage: '', errorMessage: "Vous n'avez pas accès à ces données" });
  });

  it('deletes the account after the password: its documents, the account, its spin log here, then the sign-in screen', async () => {
    await cloud.setDoc(cloud.doc('users', user.uid, 'sessions', 's1'), { profit: 3 });
    const machine = new IDBFactory();
    const spinLogNames = async () => (await machine.databases()).map((d) => d.name);
    // The log's database, still open as the main screen leaves it (it lets go when asked, as the log does).
    const logDb = await requestResult(machine.open(spinLogDatabaseName(user.uid)));
    logDb.onversionchange = () => logDb.close();
    expect(await spinLogNames()).toEqual([spinLogDatabaseName(user.uid)]);
    const { screen, form, navigate } = open({ forgetLocalData: (uid) => deleteSpinLogDatabase(uid, machine) });
    await until(async () => (await cloud.admin.getDoc(affiliatePath())).exists);

    screen.openDeleteDialog();
    screen.form.update((f) => ({ ...f, deletePassword: 'wrong' }));
    await screen.deleteAccount();
    expect(form().deleteError).toBe('Mot de passe incorrect');
    expect(navigate).not.toHaveBeenCalled();

    screen.form.update((f) => ({ ...f, deletePassword: PASSWORD }));
    await screen.deleteAccount();
    expect(navigate).toHaveBeenCalledWith('/auth');
    expect(cloud.currentUser()).toBeNull();
    await cloud.settled();
    for (const path of [affiliatePath(), `users/${user.uid}/sessions/s1`]) {
      expect((await cloud.admin.getDoc(path)).exists).toBe(false);
    }
    expect((await cloud.signIn(EMAIL, PASSWORD).catch((e) => e)).code).toBe('auth/invalid-credential');
    expect(await spinLogNames()).toEqual([]);
  });

  it('signs out and shows the sign-in screen; a failed sign-out stays', async () => {
    const { screen, navigate } = open();
    vi.spyOn(cloud, 'signOut').mockRejectedValueOnce(new Error('offline'));
    await screen.signOut();
    expect(navigate).not.toHaveBeenCalled();
    expect(logs.some(([tag]) => tag === '[Settings] Logout error:')).toBe(true);
    await screen.signOut();
    expect(navigate).toHaveBeenCalledWith('/auth');
    expect(cloud.currentUser()).toBeNull();
  });
});

describe('the referral tab', () => {
  it('creates the zero record once and shows its code in the link', async () => {
    const { form, screen } = open();
    await until(() => form().referral.link.startsWith(`${SITE}/ref/QV`));
    const stored = (await cloud.admin.getDoc(affiliatePath())).data!;
    expect(form().referral.link).toBe(`${SITE}/ref/${stored.code}`);
    expect(stored).toMatchObject({ clicks: 0, signups: 0, earnings: 0, pendingEarnings: 0, paidEarnings: 0, referrals: [], withdrawals: [] });
    screen.destroy();
  });

  it('without a web site, the link says so and nothing is copied', async () => {
    const { form, screen, clipboard } = open({ siteUrl: '' });
    await until(() => form().referral.code !== '');
    await until(() => form().referral.link === 'Lien pas encore disponible');
    await screen.copyLink();
    expect(clipboard.writeText).not.toHaveBeenCalled();
    screen.destroy();
  });

  it('copies the link and shows "Lien copié !" for 2000 ms', async () => {
    const { form, screen, clipboard } = open();
    await until(() => form().referral.link.startsWith(SITE));
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await screen.copyLink();
    expect(clipboard.writeText).toHaveBeenCalledWith(form().referral.link);
    expect(form().successMessage).toBe('Lien copié !');
    vi.advanceTimersByTime(COPY_NOTICE_MS - 1);
    expect(form().successMessage).toBe('Lien copié !');
    vi.advanceTimersByTime(1);
    expect(form().successMessage).toBe('');
    screen.destroy();
  });

  it('asks the server for the withdrawal and shows its answer; a refusal goes to the error banner', async () => {
    await cloud.admin.setDoc(affiliatePath(), { code: 'QVTEST01', earnings: 64.5, withdrawals: [] });
    const { form, screen } = open();
    await until(() => form().referral.earnings === 64.5);
    await screen.withdraw();
    expect(form().successMessage).toBe('Demande de retrait de 64,50€ envoyée !');
    await until(() => form().referral.withdrawals.length === 1);
    expect(form().referral).toMatchObject({ earnings: 0, pendingEarnings: 64.5 });
    expect(form().referral.withdrawals[0]).toMatchObject({ amount: 64.5, status: 'pending' });
    expect(form().withdrawalRunning).toBe(false);

    // The page's figures said 60 € while the server's record had already moved them.
    screen.form.update((f) => ({ ...f, referral: { ...f.referral, earnings: 60 } }));
    await screen.withdraw();
    expect(form().errorMessage).toBe('Erreur: Le retrait est possible à partir de 50€ disponibles');
    screen.destroy();
  });
});

describe('the statistics tab', () => {
  const session = (profit: number, day: number) => ({
    profit,
    pnl: profit,
    spins: 4,
    capitalStart: 300,
    capitalEnd: 300 + profit,
    createdAt: new Date(2025, 0, day, 10),
  });

  it('takes the game summaries over the profit entries and counts nothing twice', async () => {
    const entries = `users/${user.uid}/pnl_entries`;
    await cloud.admin.setDoc(`${entries}/e1`, { ts: new Date(2025, 0, 1).getTime(), value: 2, bets: 1, wins: 1 });
    const first = open();
    await until(() => first.stats().games !== null && first.stats().entries.length === 1);
    // No game saved yet: the profit entries stand in.
    expect(first.stats().summary.won).toBe(1);
    first.screen.destroy();

    for (const [i, [profit, day]] of [[5, 1], [-3, 2], [4, 3]].entries()) {
      await cloud.admin.setDoc(`users/${user.uid}/sessions/s${i}`, session(profit, day));
    }
    await cloud.admin.setDoc(`users/${user.uid}/gameData/currentState`, { capitalOrigin: 300 });
    const { stats, screen } = open();
    await until(() => stats().games?.length === 3 && stats().entries.length === 1);
    expect(stats()).toMatchObject({
      summary: { won: 2, lost: 1, winRate: 67 },
      bestStreak: 1,
      capital: 300,
      limits: { dailyObjective: 24, dailyStopLoss: 45 },
    });
    expect(logs).toContainEqual(['[Settings] Stats loaded from sessions:', 3, 'sessions, W/L:', '2/1', '| Daily:', '0.00', '/ obj:', 24]);

    // A new profit entry does not change what the summaries say.
    await cloud.admin.setDoc(`${entries}/e2`, { ts: Date.now(), value: 50 });
    await until(() => stats().entries.length === 2);
    expect(stats().summary.won).toBe(2);
    screen.destroy();
  });

  it('recomputes the limits and stores both percentages on every slider move and preset', async () => {
    const storage = new Map<string, string>();
    const pageStorage = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) };
    await cloud.admin.setDoc(`users/${user.uid}/gameData/currentState`, { capitalOrigin: 300 });
    const { stats, screen } = open({ storage: pageStorage });
    await until(() => stats().capital === 300);
    screen.stats.applyPreset({ dailyGainPct: 15, dailyLossPct: 25 });
    expect(stats().limits).toEqual({ dailyObjective: 45, dailyStopLoss: 75 });
    expect([storage.get('rv_daily_gain_pct'), storage.get('rv_daily_loss_pct')]).toEqual(['15', '25']);
    screen.stats.setGainPct(10);
    expect(stats().limits.dailyObjective).toBe(30);
    expect([storage.get('rv_daily_gain_pct'), storage.get('rv_daily_loss_pct')]).toEqual(['10', '25']);
    screen.destroy();
  });

  it('leaves the limits at 0 when the game summaries cannot be read', async () => {
    vi.spyOn(cloud, 'getDocs').mockRejectedValueOnce(new Error('offline'));
    const { stats, screen } = open();
    await until(() => logs.some(([tag]) => tag === '[Settings] Stats load error:'));
    expect(stats()).toMatchObject({ games: null, capital: null, limits: { dailyObjective: 0, dailyStopLoss: 0 } });
    screen.stats.setGainPct(20);
    expect(stats().limits.dailyObjective).toBe(0);
    screen.destroy();
  });
});
