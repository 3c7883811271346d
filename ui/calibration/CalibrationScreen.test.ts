// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { get } from 'svelte/store';
import { setLogSink } from '../log';
import { calibration } from '../stores';
import { navigate, previousPath } from '../router';
import CalibrationScreen from './CalibrationScreen.svelte';

vi.mock('../router', () => ({ navigate: vi.fn(), previousPath: vi.fn(() => '/settings') }));

const KEY = 'quintar_calibration';
const pointer = { x: 0, y: 0 };

// The shell's message handler: answers the pointer position and the capture-key switch.
function installShell() {
  (window as any).webkit = {
    messageHandlers: {
      ravoline: {
        postMessage: async (call: string) => {
          const { command } = JSON.parse(call) as { command: string };
          return JSON.stringify({ ok: true, value: command === 'get_cursor_position' ? [pointer.x, pointer.y] : null });
        },
      },
    },
  };
}

const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null');
const press = (key: string) => fireEvent.keyDown(window, { key });

beforeEach(() => {
  setLogSink(null);
  localStorage.clear();
  Object.assign(pointer, { x: 0, y: 0 });
  delete (window as any).webkit;
});
afterEach(cleanup);

describe('CalibrationScreen', () => {
  it('captures a chip at the live pointer position and shows it on the card', async () => {
    installShell();
    render(CalibrationScreen);
    await fireEvent.click(screen.getByTestId('chip-1'));
    expect(screen.getByText('Positionnez sur le jeton 1€')).toBeTruthy();
    // The press that ends the capture must not also press the focused card and start another one.
    expect(document.activeElement).toBe(screen.getByRole('dialog'));
    expect(screen.getByText('ESPACE').parentElement!.textContent).toBe('ESPACE Valider');
    expect(screen.getByText('ESC').parentElement!.textContent).toBe('ESC Annuler');

    Object.assign(pointer, { x: 123, y: 456 });
    await screen.findByText('X: 123, Y: 456');
    await press(' ');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('chip-1').textContent).toContain('✓ (123, 456)');
    expect(stored().chips).toEqual({ '1': { x: 123, y: 456 } });
    expect(get(calibration)).toMatchObject({ chips: { '1': { x: 123, y: 456 } } });
  });

  it('Escape ends the capture and stores nothing; without the bridge a capture records (0, 0)', async () => {
    render(CalibrationScreen);
    await fireEvent.click(screen.getByTestId('chip-0.1'));
    expect(screen.getByText('Positionnez sur le jeton 0,10€')).toBeTruthy();
    await press('Escape');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem(KEY)).toBeNull();

    await fireEvent.click(screen.getByText('Suivant'));
    await fireEvent.click(screen.getByTestId('doubler'));
    expect(screen.getByText('Positionnez sur le numéro doubler')).toBeTruthy();
    expect(screen.getByText('X: 0, Y: 0')).toBeTruthy();
    await press(' ');
    expect(screen.getByTestId('doubler').textContent).toContain('✓ (0, 0)');
    expect(stored().doubler).toEqual({ x: 0, y: 0 });
  });

  it('shows a complete record: step markers, progress, banner and marked preview cells', async () => {
    const chips = Object.fromEntries(['0.1', '0.2', '0.5', '1', '2', '5', '25', '100'].map((k) => [k, { x: 1, y: 1 }]));
    const numbers = Object.fromEntries(Array.from({ length: 37 }, (_, n) => [String(n), { x: n, y: 2 * n }]));
    localStorage.setItem(KEY, JSON.stringify({ chips, numbers, doubler: null, clickDelay: 0.2 }));
    render(CalibrationScreen);
    expect(screen.getByTestId('step-marker-0').textContent).toBe('✓');
    expect(screen.getByTestId('step-marker-1').textContent).toBe('✓');
    expect(screen.getByText('8/8')).toBeTruthy();
    expect(screen.getByText('11/11')).toBeTruthy();

    await fireEvent.click(screen.getByTestId('step-marker-1'));
    expect(screen.getByText('✅ 37 numéros calibrés par interpolation')).toBeTruthy();
    expect(screen.getByTestId('key-36').textContent).toContain('36 - Droite Haut');
    expect(screen.getByTestId('key-36').textContent).toContain('✓ (36, 72)');
    const preview = [...screen.getByTestId('table-preview').querySelectorAll('.num')].map((c) => c.textContent);
    expect(preview.slice(0, 3)).toEqual(['3', '6', '9']);
    expect(preview.slice(24, 27)).toEqual(['1', '4', '7']);
    expect(screen.getByTestId('cell-17').classList.contains('marked')).toBe(true);
  });

  it('edits the delay, saves it on change, and reset goes back to 200 ms without the key', async () => {
    localStorage.setItem(KEY, '{"chips":{"1":{"x":4,"y":5}},"numbers":{},"doubler":null,"clickDelay":0}');
    render(CalibrationScreen);
    await fireEvent.click(screen.getByText('Suivant'));
    const field = screen.getByLabelText('Délai de clic (secondes)') as HTMLInputElement;
    expect(field.value).toBe('0.2');
    await fireEvent.input(field, { target: { value: '0.35' } });
    expect(screen.getByText('Délai entre chaque clic (350ms)')).toBeTruthy();
    expect(stored().clickDelay).toBe(0);
    await fireEvent.change(field);
    expect(stored().clickDelay).toBe(0.35);

    await fireEvent.click(screen.getByLabelText('Réinitialiser'));
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(screen.getByText('Délai entre chaque clic (200ms)')).toBeTruthy();
    expect(field.value).toBe('0.2');
    expect(get(calibration)).toEqual({ chips: {}, numbers: {}, doubler: null, clickDelay: 0.2 });
  });

  it('"Précédent" goes back a step, then leaves for the settings', async () => {
    render(CalibrationScreen);
    await fireEvent.click(screen.getByText('Suivant'));
    expect(screen.getByText('Sauvegarder')).toBeTruthy();
    await fireEvent.click(screen.getByText('Précédent'));
    expect(navigate).not.toHaveBeenCalled();
    expect(screen.getByText(/Calibrez les jetons du casino/)).toBeTruthy();
    await fireEvent.click(screen.getByText('Précédent'));
    expect(navigate).toHaveBeenCalledWith('/settings');
  });

  it('goes back to the main screen when it came from its tools panel, and confirms "Sauvegarder" once told what is missing', async () => {
    vi.mocked(previousPath).mockReturnValue('/');
    render(CalibrationScreen);
    await fireEvent.click(screen.getByText('Suivant'));
    await fireEvent.click(screen.getByText('Sauvegarder'));
    const question = screen.getByRole('alertdialog', { name: 'Calibration incomplète : il manque' });
    expect([...question.querySelectorAll('li')].map((li) => li.textContent)).toEqual([
      '8 jetons sur 8 : 0,10€, 0,20€, 0,50€, 1€, 2€, 5€, 25€, 100€',
      '11 points clés sur 11 : 0, 1, 3, 10, 12, 19, 21, 28, 30, 34, 36',
    ]);
    expect(screen.queryByRole('status')).toBeNull();
    await fireEvent.click(screen.getByText('Sauvegarder quand même'));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('✅ Calibration sauvegardée');
    expect(screen.getByTestId('calibration-incomplete').textContent).toBe('Incomplète : « Miser » ne placera pas ce qui manque.');
    await fireEvent.click(screen.getByLabelText('Retour'));
    expect(navigate).toHaveBeenCalledWith('/');
  });
});
