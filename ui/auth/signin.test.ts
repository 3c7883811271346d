import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { CloudError, type CloudService, type CloudUser } from '../cloud/service';
import { setLogSink } from '../log';
import { canSubmitLogin, createSignIn, signUpBlocker } from './signin';

beforeAll(() => setLogSink(null));

const ana: CloudUser = { uid: 'u1', email: 'ana@example.org', displayName: null };

function setUp({ siteUrl = '', user = null as CloudUser | null } = {}) {
  const cloud = {
    kind: 'local',
    currentUser: vi.fn(() => user),
    storageNotice: () => null,
    signIn: vi.fn(async () => ana),
    sendPasswordReset: vi.fn(async () => {}),
    createAccount: vi.fn(async () => ana),
  };
  const navigate = vi.fn();
  const openExternal = vi.fn();
  const signIn = createSignIn({ cloud: cloud as unknown as CloudService, navigate, openExternal, siteUrl });
  const fill = (changes: object) => signIn.form.update((f) => ({ ...f, ...changes }));
  return { cloud, navigate, openExternal, signIn, fill, form: () => get(signIn.form) };
}

/** A promise the test settles by hand, to look at the screen while a request runs. */
function pending<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('sign-in form', () => {
  it.each([
    [' ana@example.org ', 'pw', true],
    ['ana@example.org', ' ', true],
    ['ana@example.org', '', false],
    ['ana@example', 'pw', false],
    ['an a@example.org', 'pw', false],
  ])('email %j with password %j may be submitted: %s', (email, password, allowed) => {
    const { fill, form } = setUp();
    fill({ email, password });
    expect(canSubmitLogin(form())).toBe(allowed);
  });

  it('sends the trimmed address and the password as typed, then goes to "/"', async () => {
    const { cloud, signIn, fill, navigate, form } = setUp();
    fill({ email: '  ana@example.org ', password: ' ' });
    await signIn.submitLogin();
    expect(cloud.signIn).toHaveBeenCalledWith('ana@example.org', ' ');
    expect(navigate).toHaveBeenCalledWith('/');
    expect(form().busy).toBe(false);
  });

  it('ignores a submit it may not send and a second one while busy', async () => {
    const { cloud, signIn, fill, form } = setUp();
    fill({ email: 'ana@example', password: 'pw' });
    await signIn.submitLogin();
    expect(cloud.signIn).not.toHaveBeenCalled();

    const answer = pending<CloudUser>();
    cloud.signIn.mockReturnValueOnce(answer.promise);
    fill({ email: 'ana@example.org' });
    const first = signIn.submitLogin();
    expect(form().busy).toBe(true);
    await signIn.submitLogin();
    expect(cloud.signIn).toHaveBeenCalledTimes(1);
    answer.resolve(ana);
    await first;
    expect(form().busy).toBe(false);
  });

  it('shows the table text for a failure, keeps the password, and clears the banner on the next submit', async () => {
    const { cloud, signIn, fill, navigate, form } = setUp();
    cloud.signIn.mockRejectedValueOnce(new CloudError('auth/invalid-credential', 'bad'));
    fill({ email: 'ana@example.org', password: 'secret' });
    await signIn.submitLogin();
    expect(form()).toMatchObject({ errorMessage: 'Email ou mot de passe incorrect', password: 'secret', busy: false });
    expect(navigate).not.toHaveBeenCalled();

    const answer = pending<CloudUser>();
    cloud.signIn.mockReturnValueOnce(answer.promise);
    const second = signIn.submitLogin();
    expect(form().errorMessage).toBe('');
    answer.reject(new CloudError('auth/quota-exceeded', 'x'));
    await second;
    // A code without a sentence of its own never shows as the code.
    expect(form().errorMessage).toBe('Une erreur inattendue est survenue, réessayez plus tard');
  });

  it('moves straight to "/" when shown with an account already signed in', () => {
    const guest = setUp();
    guest.signIn.show();
    expect(guest.navigate).not.toHaveBeenCalled();
    const { signIn, navigate } = setUp({ user: ana });
    signIn.show();
    expect(navigate).toHaveBeenCalledWith('/');
  });
});

describe('password reset', () => {
  it('sends the trimmed address, shows the success for 2000 ms, then returns to the sign-in form', async () => {
    const { cloud, signIn, fill, form } = setUp();
    signIn.setMode('forgot');
    fill({ resetEmail: ' ana@example.org' });
    await signIn.submitReset();
    expect(cloud.sendPasswordReset).toHaveBeenCalledWith('ana@example.org');
    expect(form()).toMatchObject({ mode: 'forgot', successMessage: 'Email de réinitialisation envoyé !' });
    await vi.advanceTimersByTimeAsync(1999);
    expect(form().mode).toBe('forgot');
    await vi.advanceTimersByTimeAsync(1);
    expect(form()).toMatchObject({ mode: 'login', successMessage: '' });
  });

  it('refuses an invalid address and shows failures from the table', async () => {
    const { cloud, signIn, fill, form } = setUp();
    signIn.setMode('forgot');
    fill({ resetEmail: 'ana@example' });
    await signIn.submitReset();
    expect(cloud.sendPasswordReset).not.toHaveBeenCalled();
    cloud.sendPasswordReset.mockRejectedValueOnce(new CloudError('auth/user-not-found', 'x'));
    fill({ resetEmail: 'zoe@example.org' });
    await signIn.submitReset();
    expect(form()).toMatchObject({ errorMessage: 'Aucun compte avec cet email', successMessage: '', mode: 'forgot' });
    // A local account has no mail service.
    cloud.sendPasswordReset.mockRejectedValueOnce(new CloudError('auth/operation-not-allowed', 'x'));
    await signIn.submitReset();
    expect(form().errorMessage).toBe("La réinitialisation par email n'est pas disponible pour ce compte");
  });

  it('switching mode clears both banners', () => {
    const { signIn, fill, form } = setUp();
    fill({ errorMessage: 'x', successMessage: 'y' });
    signIn.setMode('forgot');
    expect(form()).toMatchObject({ mode: 'forgot', errorMessage: '', successMessage: '' });
  });
});

describe('account creation', () => {
  it('opens the site sign-up page in the browser when there is a site address', () => {
    const { signIn, openExternal, form } = setUp({ siteUrl: 'https://ravoline.example' });
    signIn.openSignUp();
    signIn.openTerms();
    signIn.openPrivacy();
    expect(openExternal.mock.calls).toEqual([
      ['https://ravoline.example/signup'],
      ['https://ravoline.example/terms'],
      ['https://ravoline.example/privacy'],
    ]);
    expect(form().mode).toBe('login');
  });

  it('without a site opens the in-page form, checks the confirmation, creates the account and goes to "/"', async () => {
    const { cloud, signIn, fill, navigate, openExternal, form } = setUp();
    signIn.openSignUp();
    expect(form().mode).toBe('signup');
    expect(openExternal).not.toHaveBeenCalled();

    expect(signUpBlocker(form())).toBe('Saisissez un email valide (vous@exemple.com)');
    fill({ signupEmail: ' new@example.org ' });
    expect(signUpBlocker(form())).toBe('Choisissez un mot de passe (8 caractères minimum)');
    fill({ signupPassword: 'long-enough' });
    expect(signUpBlocker(form())).toBe('Confirmez le mot de passe');
    fill({ signupConfirm: 'long-enougH' });
    expect(signUpBlocker(form())).toBeNull();
    await signIn.submitSignUp();
    expect(form().errorMessage).toBe('Les mots de passe ne correspondent pas');
    expect(cloud.createAccount).not.toHaveBeenCalled();

    cloud.createAccount.mockRejectedValueOnce(new CloudError('auth/email-already-in-use', 'x'));
    fill({ signupConfirm: 'long-enough' });
    await signIn.submitSignUp();
    expect(form().errorMessage).toBe('Cet email est déjà utilisé');
    await signIn.submitSignUp();
    expect(cloud.createAccount).toHaveBeenLastCalledWith('new@example.org', 'long-enough');
    expect(navigate).toHaveBeenCalledWith('/');
  });
});
