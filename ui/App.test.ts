// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/svelte';
import { setLogSink } from './log';
import App from './App.svelte';

afterEach(cleanup);

describe('frame', () => {
  it('shows the loading screen, then sends a visitor without an account to the sign-in screen', async () => {
    setLogSink(null);
    history.replaceState(null, '', '/settings');
    render(App);
    expect(screen.getByTestId('loading-screen').textContent).toContain('Chargement...');
    expect(screen.getByText('Ravoline')).toBeTruthy();
    await screen.findByTestId('auth-screen');
    expect(location.pathname).toBe('/auth');
  });
});
