// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { CloudError, type CloudService } from '../cloud/service';
import AuthScreen from './AuthScreen.svelte';

function renderScreen(siteUrl = '', notice: string | null = null) {
  const cloud = {
    kind: 'local',
    currentUser: () => null,
    storageNotice: () => notice,
    signIn: vi.fn(async () => {
      throw new CloudError('auth/invalid-credential', 'bad');
    }),
  } as unknown as CloudService;
  const navigate = vi.fn();
  const openExternal = vi.fn();
  render(AuthScreen, { cloud, navigate, openExternal, siteUrl });
  return { cloud, navigate, openExternal };
}

afterEach(cleanup);

describe('sign-in screen', () => {
  it('shows its texts, enables the button for a valid form and keeps the password when toggling the eye', async () => {
    renderScreen();
    for (const text of ['Ravoline', 'EMAIL', 'MOT DE PASSE', 'Mot de passe oublié ?', 'ou', 'Créer un compte']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(screen.queryByText('CGU')).toBeNull(); // no site address, no footer links
    const submit = screen.getByRole('button', { name: 'Se connecter' }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);

    const email = screen.getByLabelText('EMAIL') as HTMLInputElement;
    const password = screen.getByPlaceholderText('Votre mot de passe') as HTMLInputElement;
    await fireEvent.input(email, { target: { value: 'ana@example.org' } });
    await fireEvent.input(password, { target: { value: 'secret' } });
    expect(submit.disabled).toBe(false);

    expect(password.type).toBe('password');
    await fireEvent.click(screen.getByRole('button', { name: 'Afficher le mot de passe' }));
    const shown = screen.getByPlaceholderText('Votre mot de passe') as HTMLInputElement;
    expect([shown.type, shown.value]).toEqual(['text', 'secret']);
  });

  it('submits the form (as Enter does) and shows the error banner', async () => {
    const { cloud } = renderScreen();
    await fireEvent.input(screen.getByLabelText('EMAIL'), { target: { value: 'ana@example.org' } });
    await fireEvent.input(screen.getByPlaceholderText('Votre mot de passe'), { target: { value: 'wrong' } });
    await fireEvent.submit(screen.getByTestId('login-form'));
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Email ou mot de passe incorrect'));
    expect(cloud.signIn).toHaveBeenCalledWith('ana@example.org', 'wrong');
  });

  it('switches to the reset form and back', async () => {
    renderScreen();
    await fireEvent.click(screen.getByText('Mot de passe oublié ?'));
    expect(screen.getByText('Un lien de réinitialisation sera envoyé à votre email')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Envoyer le lien' }) as HTMLButtonElement).disabled).toBe(true);
    await fireEvent.click(screen.getByRole('button', { name: 'Retour' }));
    await tick();
    expect(screen.getByRole('button', { name: 'Se connecter' })).toBeTruthy();
  });

  it('opens the site pages in the browser when the build has a site address', async () => {
    const { openExternal } = renderScreen('https://ravoline.example');
    await fireEvent.click(screen.getByRole('button', { name: 'Créer un compte' }));
    await fireEvent.click(screen.getByText('CGU'));
    await fireEvent.click(screen.getByText('Confidentialité'));
    expect(openExternal.mock.calls.map((c) => c[0])).toEqual([
      'https://ravoline.example/signup',
      'https://ravoline.example/terms',
      'https://ravoline.example/privacy',
    ]);
  });

  it("shows the cloud's storage notice over the sign-in and the sign-up forms, and none without one", async () => {
    renderScreen('', 'Une nouvelle base est utilisée');
    expect(screen.getByTestId('storage-notice').textContent).toContain('Une nouvelle base est utilisée');
    await fireEvent.click(screen.getByRole('button', { name: 'Créer un compte' }));
    expect(screen.getByTestId('signup-form')).toBeTruthy();
    expect(screen.getByTestId('storage-notice').textContent).toContain('Une nouvelle base est utilisée');
    cleanup();
    renderScreen();
    expect(screen.queryByTestId('storage-notice')).toBeNull();
  });
});
