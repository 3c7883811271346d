// What the sign-in screen does: the three forms (sign-in, password reset, and the local sign-up
// used when the build has no web site), their submit rules and their banners. The component
// only shows `form` and calls these operations.
import { get, writable, type Writable } from 'svelte/store';
import { toCloudError, type CloudService } from '../cloud/service';
import type { RoutePath } from '../router';
import { cloudErrorText } from '../cloud/errors';
import { isValidEmail } from './rules';

export const RESET_RETURN_MS = 2000;

/** "signup" is the in-page account creation, offered only without a web-site address. */
export type AuthMode = 'login' | 'forgot' | 'signup';

export interface SignInForm {
  mode: AuthMode;
  email: string;
  password: string;
  resetEmail: string;
  showPassword: boolean;
  busy: boolean;
  errorMessage: string;
  successMessage: string;
  signupEmail: string;
  signupPassword: string;
  signupConfirm: string;
}

export interface SignInDeps {
  cloud: CloudService;
  navigate: (path: RoutePath) => void;
  openExternal: (url: string) => void;
  /** The product's web site without a trailing slash, or '' when there is none. */
  siteUrl: string;
}

export const canSubmitLogin = (f: SignInForm) => isValidEmail(f.email) && f.password !== '';
export const canSubmitReset = (f: SignInForm) => isValidEmail(f.resetEmail);
/** Why the sign-up button is disabled (shown under it), or null when the form may be sent. */
export function signUpBlocker(f: SignInForm): string | null {
  if (!isValidEmail(f.signupEmail)) return 'Saisissez un email valide (vous@exemple.com)';
  if (f.signupPassword === '') return 'Choisissez un mot de passe (8 caractères minimum)';
  if (f.signupConfirm === '') return 'Confirmez le mot de passe';
  return null;
}
export const canSubmitSignUp = (f: SignInForm) => signUpBlocker(f) === null;

/** A reset the service does not offer for this account (a local account has no mail service). */
function resetRefusal(error: unknown): string {
  return toCloudError(error).code === 'auth/operation-not-allowed'
    ? "La réinitialisation par email n'est pas disponible pour ce compte"
    : cloudErrorText(error);
}

export function createSignIn({ cloud, navigate, openExternal, siteUrl }: SignInDeps) {
  const form: Writable<SignInForm> = writable({
    mode: 'login',
    email: '',
    password: '',
    resetEmail: '',
    showPassword: false,
    busy: false,
    errorMessage: '',
    successMessage: '',
    signupEmail: '',
    signupPassword: '',
    signupConfirm: '',
  });
  let returnTimer: ReturnType<typeof setTimeout> | null = null;

  const patch = (changes: Partial<SignInForm>) => form.update((f) => ({ ...f, ...changes }));

  /** Runs one request: ignored while another runs; sets and clears `busy`, clears the error first. */
  async function request(work: () => Promise<void>, sentence = cloudErrorText): Promise<void> {
    patch({ busy: true, errorMessage: '' });
    try {
      await work();
    } catch (error) {
      patch({ errorMessage: sentence(error) });
    } finally {
      patch({ busy: false });
    }
  }

  return {
    form,
    /** What the player must know about the cloud's storage before signing in (see `storageNotice`), or null. */
    notice: cloud.storageNotice(),

    /** When the screen is shown: an account already signed in goes straight to the main screen. */
    show(): void {
      if (cloud.currentUser()) navigate('/');
    },

    setMode(mode: AuthMode): void {
      patch({ mode, errorMessage: '', successMessage: '' });
    },

    toggleShowPassword(): void {
      form.update((f) => ({ ...f, showPassword: !f.showPassword }));
    },

    async submitLogin(): Promise<void> {
      const f = get(form);
      if (f.busy || !canSubmitLogin(f)) return;
      await request(async () => {
        await cloud.signIn(f.email.trim(), f.password);
        navigate('/');
      });
    },

    async submitReset(): Promise<void> {
      const f = get(form);
      if (f.busy || !canSubmitReset(f)) return;
      await request(async () => {
        await cloud.sendPasswordReset(f.resetEmail.trim());
        patch({ successMessage: 'Email de réinitialisation envoyé !' });
        if (returnTimer !== null) clearTimeout(returnTimer);
        returnTimer = setTimeout(() => {
          returnTimer = null;
          patch({ mode: 'login', successMessage: '' });
        }, RESET_RETURN_MS);
      }, resetRefusal);
    },

    /** "Créer un compte": the site's sign-up page, or the in-page form without a site. */
    openSignUp(): void {
      if (siteUrl) openExternal(`${siteUrl}/signup`);
      else patch({ mode: 'signup', errorMessage: '', successMessage: '' });
    },

    async submitSignUp(): Promise<void> {
      const f = get(form);
      if (f.busy || !canSubmitSignUp(f)) return;
      if (f.signupPassword !== f.signupConfirm) {
        patch({ errorMessage: 'Les mots de passe ne correspondent pas' });
        return;
      }
      await request(async () => {
        await cloud.createAccount(f.signupEmail.trim(), f.signupPassword);
        navigate('/');
      });
    },

    openTerms: () => siteUrl && openExternal(`${siteUrl}/terms`),
    openPrivacy: () => siteUrl && openExternal(`${siteUrl}/privacy`),

    destroy(): void {
      if (returnTimer !== null) clearTimeout(returnTimer);
      returnTimer = null;
    },
  };
}

export type SignIn = ReturnType<typeof createSignIn>;
