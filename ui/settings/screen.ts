// The settings screen: its tabs and banners, the account tab (profile, password, deletion), the
// referral tab (listener, link copy, withdrawal) and the start of the statistics tab. The
// components only show `form` and the stats tab's state and call these operations.
import { get, writable, type Readable } from 'svelte/store';
import { DELETE_ACCOUNT_DATA_FUNCTION, REQUEST_WITHDRAWAL_FUNCTION } from '../../firebase/functions/src/logic';
import { log } from '../log';
import { toCloudError, type CloudService, type CloudUser, type Unsubscribe } from '../cloud/service';
import type { RoutePath } from '../router';
import { cloudErrorText } from '../cloud/errors';
import { deleteSpinLogDatabase } from '../spinLogDatabase';
import { passwordChangeRefusal, passwordErrorText } from './account';
import { euros } from './format';
import { canWithdraw, emptyReferral, generateReferralCode, referralDelivery, referralLink, type ReferralView } from './referral';
import { createStatsTab } from './statsTab';

export type SettingsTab = 'compte' | 'affiliation' | 'stats';

/** How long "Lien copié !" stays. */
export const COPY_NOTICE_MS = 2000;
export const COPY_NOTICE = 'Lien copié !';

export interface SettingsForm {
  tab: SettingsTab;
  displayName: string;
  email: string;
  currentPassword: string;
  newPassword: string;
  confirmPassword: string;
  passwordFormOpen: boolean;
  /** Banners shared by the tabs. */
  successMessage: string;
  errorMessage: string;
  referral: ReferralView;
  withdrawalRunning: boolean;
  /** The account's listeners have been started. */
  loaded: boolean;
  deleteDialogOpen: boolean;
  deletePassword: string;
  deleteError: string;
  deleting: boolean;
}

export interface SettingsDeps {
  cloud: CloudService;
  currentUser: Readable<CloudUser | null>;
  navigate: (path: RoutePath) => void;
  /** The product's web site without a trailing slash, or '' when the build has none. */
  siteUrl: string;
  clipboard: { writeText(text: string): Promise<void> };
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  now?: () => Date;
  random?: () => number;
  /** Deletes what the account keeps on this machine only (its spin log). */
  forgetLocalData?: (uid: string) => Promise<void>;
}

export function createSettingsScreen({
  cloud,
  currentUser,
  navigate,
  siteUrl,
  clipboard,
  storage,
  now = () => new Date(),
  random = Math.random,
  forgetLocalData = (uid) => deleteSpinLogDatabase(uid),
}: SettingsDeps) {
  const form = writable<SettingsForm>({
    tab: 'compte',
    displayName: '',
    email: '',
    currentPassword: '',
    newPassword: '',
    confirmPassword: '',
    passwordFormOpen: false,
    successMessage: '',
    errorMessage: '',
    referral: emptyReferral(),
    withdrawalRunning: false,
    loaded: false,
    deleteDialogOpen: false,
    deletePassword: '',
    deleteError: '',
    deleting: false,
  });
  const stats = createStatsTab({ cloud, storage, now });
  let user: CloudUser | null = null;
  let listeners: Unsubscribe[] = [];
  let stopUserWatch: Unsubscribe | null = null;
  let copyTimer: ReturnType<typeof setTimeout> | null = null;

  const patch = (changes: Partial<SettingsForm>) => form.update((f) => ({ ...f, ...changes }));
  const clearBanners = () => patch({ successMessage: '', errorMessage: '' });

  function onReferral(snapshot: { exists: boolean; data: Record<string, unknown> | null }, uid: string): void {
    const { figures, create } = referralDelivery(snapshot, () => generateReferralCode(random), now());
    const previousLink = get(form).referral.link;
    patch({ referral: { ...figures, link: create ? previousLink : referralLink(siteUrl, figures.code) } });
    if (!create) return;
    // A refused creation is not reported: the code stays shown, the link keeps its text.
    cloud
      .setDoc(cloud.doc('users', uid, 'affiliate', 'data'), { ...create })
      .then(() => form.update((f) => ({ ...f, referral: { ...f.referral, link: referralLink(siteUrl, figures.code) } })))
      .catch((error) => log.warn('[Settings] Affiliate record not created:', toCloudError(error).code));
  }

  function startListeners(uid: string): void {
    listeners = [
      stats.start(uid),
      cloud.onDoc(
        cloud.doc('users', uid, 'affiliate', 'data'),
        (snapshot) => onReferral(snapshot, uid),
        (error) => log.error('[Settings] Affiliate listener error:', error.code, error.message),
      ),
    ];
  }

  function stopListeners(): void {
    for (const stop of listeners) stop();
    listeners = [];
  }

  /** The field shows the profile document's name when it has one, else the account's. */
  async function readProfileName(account: CloudUser): Promise<void> {
    try {
      const name = (await cloud.getDoc(cloud.doc('users', account.uid))).data?.displayName;
      if (typeof name !== 'string' || name === '') return;
      form.update((f) => (f.displayName === (account.displayName ?? '') ? { ...f, displayName: name } : f));
    } catch (error) {
      log.warn('[Settings] Profile read failed:', toCloudError(error).code);
    }
  }

  function startData(account: CloudUser): void {
    user = account;
    patch({ loaded: true, displayName: account.displayName ?? '', email: account.email ?? '' });
    void readProfileName(account);
    startListeners(account.uid);
  }

  return {
    form,
    stats,

    /** When the screen is shown: the account's data start once, now or when an account appears. */
    show(): void {
      stopUserWatch = currentUser.subscribe((account) => {
        if (account && !get(form).loaded) startData(account);
      });
    },

    selectTab: (tab: SettingsTab) => patch({ tab }),
    openPasswordForm: () => patch({ passwordFormOpen: true }),
    closePasswordForm: () => patch({ passwordFormOpen: false }),

    async saveProfile(): Promise<void> {
      if (!user) return;
      clearBanners();
      const { displayName } = get(form);
      try {
        await cloud.setDoc(cloud.doc('users', user.uid), { displayName }, { merge: true });
        await cloud.updateDisplayName(displayName);
        patch({ successMessage: 'Profil mis à jour avec succès' });
      } catch (error) {
        patch({ errorMessage: cloudErrorText(error) });
      }
    },

    async changePassword(): Promise<void> {
      if (!user) return;
      clearBanners();
      const { currentPassword, newPassword, confirmPassword } = get(form);
      const refusal = passwordChangeRefusal(newPassword, confirmPassword);
      if (refusal) {
        patch({ errorMessage: refusal });
        return;
      }
      try {
        await cloud.reauthenticate(user.email ?? '', currentPassword);
        await cloud.updatePassword(newPassword);
        patch({
          successMessage: 'Mot de passe modifié avec succès',
          currentPassword: '',
          newPassword: '',
          confirmPassword: '',
          passwordFormOpen: false,
        });
      } catch (error) {
        patch({ errorMessage: passwordErrorText(error, 'Mot de passe actuel incorrect') });
      }
    },

    async copyLink(): Promise<void> {
      const { referral } = get(form);
      if (!siteUrl || !referral.code) return;
      try {
        await clipboard.writeText(referralLink(siteUrl, referral.code));
      } catch (error) {
        log.error('[Settings] Copy error:', error);
        return;
      }
      patch({ successMessage: COPY_NOTICE });
      if (copyTimer !== null) clearTimeout(copyTimer);
      copyTimer = setTimeout(() => {
        copyTimer = null;
        form.update((f) => (f.successMessage === COPY_NOTICE ? { ...f, successMessage: '' } : f));
      }, COPY_NOTICE_MS);
    },

    /** The server moves the earnings to pending and records the request (the page never writes them). */
    async withdraw(): Promise<void> {
      const f = get(form);
      if (!canWithdraw(f.referral.earnings, f.withdrawalRunning)) return;
      patch({ withdrawalRunning: true });
      try {
        const answer = (await cloud.call(REQUEST_WITHDRAWAL_FUNCTION, {})) as { amount?: unknown } | null;
        const amount = typeof answer?.amount === 'number' ? answer.amount : f.referral.earnings;
        patch({ successMessage: `Demande de retrait de ${euros(amount)} envoyée !` });
      } catch (error) {
        patch({ errorMessage: `Erreur: ${cloudErrorText(error)}` });
      } finally {
        patch({ withdrawalRunning: false });
      }
    },

    async signOut(): Promise<void> {
      try {
        await cloud.signOut();
        navigate('/auth');
      } catch (error) {
        log.error('[Settings] Logout error:', error);
      }
    },

    openDeleteDialog: () => patch({ deleteDialogOpen: true, deletePassword: '', deleteError: '' }),
    closeDeleteDialog: () => patch({ deleteDialogOpen: false, deletePassword: '', deleteError: '' }),

    /**
     * Confirms the password, erases everything under users/{uid} (server side, where every
     * collection can be reached), deletes the account and what it kept on this machine, and shows the
     * sign-in screen.
     */
    async deleteAccount(): Promise<void> {
      const { deletePassword, deleting } = get(form);
      if (!user || deleting || deletePassword === '') return;
      patch({ deleting: true, deleteError: '' });
      let listening = true;
      try {
        await cloud.reauthenticate(user.email ?? '', deletePassword);
        // The referral listener would otherwise create a new record once the old one is gone.
        stopListeners();
        listening = false;
        await cloud.call(DELETE_ACCOUNT_DATA_FUNCTION, {});
        await cloud.deleteAccount();
        log.info('[Settings] Account deleted');
        await forgetLocalData(user.uid).catch((error) => log.error('[Settings] Local data not deleted:', error));
        navigate('/auth');
      } catch (error) {
        if (!listening && cloud.currentUser()) startListeners(user.uid);
        patch({ deleteError: passwordErrorText(error, 'Mot de passe incorrect') });
      } finally {
        patch({ deleting: false });
      }
    },

    /** The screen is left: its listeners and timers end. */
    destroy(): void {
      stopUserWatch?.();
      stopUserWatch = null;
      stopListeners();
      if (copyTimer !== null) clearTimeout(copyTimer);
      copyTimer = null;
    },
  };
}

export type SettingsScreen = ReturnType<typeof createSettingsScreen>;
