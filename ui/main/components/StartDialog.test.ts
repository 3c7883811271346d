// @vitest-environment jsdom
// "Démarrer une partie" in the main screen with the player's spin log: the game starts at the table chosen
// (the one played at, another one, a new one), switched to before the new game; a refused name starts nothing.
import 'fake-indexeddb/auto';
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { get } from 'svelte/store';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import MainScreen from '../MainScreen.svelte';
import StartDialog from './StartDialog.svelte';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { buildMainScreen } from '../wiring';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

let account = 0;

async function mount() {
  const clock = new FakeClock();
  const built = buildMainScreen({
    storage: new MemoryStorage(),
    clock,
    cloud: new FakeCloud(),
    auth: new FakeAuth({ uid: `starter-${++account}`, email: 'joueur@example.com' }),
    native: null,
    random: seededRandom(2),
  });
  render(MainScreen, { screen: built });
  const settle = async () => {
    await clock.advance(0);
    for (let i = 0; i < 20; i++) await new Promise((r) => setTimeout(r, 0));
  };
  await settle();
  const spinLog = built.actions.spinLog!;
  const start = async (fill: (dialog: HTMLElement) => Promise<void>) => {
    await fireEvent.click(screen.getByText('▶ Démarrer'));
    const dialog = screen.getByRole('dialog', { name: 'Démarrer une partie' });
    await fill(dialog);
    await fireEvent.click(within(dialog).getByText('Valider & démarrer'));
    await settle();
    return dialog;
  };
  const field = (dialog: HTMLElement, name: string) => dialog.querySelector(`[data-field="${name}"]`) as HTMLInputElement | HTMLSelectElement;
  return { ...built, spinLog, settle, start, field };
}

describe('the start dialog', () => {
  it('starts the game at a new table, refusing a name taken, then at the table chosen, with or without its history', async () => {
    const { session, spinLog, settle, start, field } = await mount();
    for (const n of [4, 19]) await session.onNumber(n);
    await settle();

    // The table played at comes chosen, with the others and a new one.
    await fireEvent.click(screen.getByText('▶ Démarrer'));
    let dialog = screen.getByRole('dialog', { name: 'Démarrer une partie' });
    const select = field(dialog, 'table') as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(['Table', '➕ Nouvelle table…']);
    expect(select.selectedOptions[0].textContent).toBe('Table');
    await fireEvent.click(within(dialog).getByLabelText('Fermer'));

    dialog = await start(async (d) => {
      await fireEvent.change(field(d, 'table'), { target: { value: '' } });
      await fireEvent.input(field(d, 'tableName'), { target: { value: ' table ' } });
      await fireEvent.input(field(d, 'capital'), { target: { value: '250' } });
    });
    expect(within(dialog).getByRole('alert').textContent).toBe('Une table porte déjà ce nom');
    expect(session.state.capitalOrigin).not.toBe(250);
    expect(get(spinLog).current!.name).toBe('Table');

    await fireEvent.input(field(dialog, 'tableName'), { target: { value: 'Évolution 2' } });
    await fireEvent.click(within(dialog).getByText('Valider & démarrer'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('table-button').textContent).toContain('Évolution 2');
    expect(session.state.capitalOrigin).toBe(250);
    expect(session.state.history).toEqual([]);
    for (const n of [8, 30]) await session.onNumber(n);
    await settle();

    // Back at the first table, its history kept: its numbers are the game's.
    await start(async (d) => {
      const options = [...(field(d, 'table') as HTMLSelectElement).options];
      expect(options.map((o) => o.textContent)).toEqual(['Table', 'Évolution 2', '➕ Nouvelle table…']);
      expect((field(d, 'table') as HTMLSelectElement).selectedOptions[0].textContent).toBe('Évolution 2');
      await fireEvent.change(field(d, 'table'), { target: { value: options[0].value } });
      await fireEvent.click(within(d).getByLabelText("Conserver l'historique existant"));
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(get(spinLog).current!.name).toBe('Table');
    expect(session.state.history).toEqual([19, 4]);

    // Without it, the new game at the other table starts with no history, not with that table's numbers.
    await start(async (d) => {
      const select = field(d, 'table') as HTMLSelectElement;
      await fireEvent.change(select, { target: { value: select.options[1].value } });
    });
    expect(get(spinLog).current!.name).toBe('Évolution 2');
    expect(session.state.history).toEqual([]);
  });

  it('chooses the table played at when the account\'s log opens after the dialog did', async () => {
    const { session } = await mount();
    cleanup();
    const tables = {
      tables: [
        { id: 'a', name: 'Table' },
        { id: 'b', name: 'Évolution 2' },
      ],
      current: 'b',
      maxName: 24,
      choose: async () => null,
    };
    const dialog = render(StartDialog, { session, tables: undefined, onclose: () => {} });
    await dialog.rerender({ session, tables, onclose: () => {} });
    const select = screen.getByRole('dialog').querySelector('[data-field="table"]') as HTMLSelectElement;
    expect(select.selectedOptions[0].textContent).toBe('Évolution 2');
    expect(screen.getByRole('dialog').querySelector('[data-field="tableName"]')).toBeNull();
  });

  it.each([
    ['0', 'Le montant doit être supérieur à 0 €.'],
    ['-50', 'Le montant doit être supérieur à 0 €.'],
    ['abc', 'Montant invalide : un nombre à deux décimales au plus (par exemple 100 ou 12,50).'],
    ['1e12', 'Montant invalide : un nombre à deux décimales au plus (par exemple 100 ou 12,50).'],
    ['99999999999999999999', 'Le montant ne peut pas dépasser 1 000 000 €.'],
  ])('refuses the capital %j beside its field, starts nothing, and takes the corrected one', async (typed, message) => {
    const { session, settle, field } = await mount();
    const before = session.state.capitalOrigin;
    await fireEvent.click(screen.getByText('▶ Démarrer'));
    const dialog = screen.getByRole('dialog', { name: 'Démarrer une partie' });
    await fireEvent.input(field(dialog, 'capital'), { target: { value: typed } });
    const refusal = () => dialog.querySelector('[data-testid="refusal-capital"]')?.textContent ?? null;
    expect(refusal()).toBe(message);
    await fireEvent.click(within(dialog).getByText('Valider & démarrer'));
    await settle();
    expect(screen.getByRole('dialog', { name: 'Démarrer une partie' })).toBe(dialog);
    expect(session.state.capitalOrigin).toBe(before);

    // Corrected: the message goes, and the limits shown follow the capital typed.
    await fireEvent.input(field(dialog, 'capital'), { target: { value: '200,50' } });
    expect(refusal()).toBeNull();
    expect((field(dialog, 'totalStakeLimit') as HTMLInputElement).value).toBe('30');
    await fireEvent.click(within(dialog).getByText('Valider & démarrer'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(session.state.capitalOrigin).toBe(200.5);
    expect(session.state.limits.totalStakeLimit).toBe(30);
  });

  it('starts the game with the limits shown: typed ones stand, the others follow the capital and the stop loss', async () => {
    const { session, start, field } = await mount();
    const dialog = await start(async (d) => {
      await fireEvent.input(field(d, 'capital'), { target: { value: '100' } });
      await fireEvent.input(field(d, 'stopLoss'), { target: { value: '-40' } });
      expect((field(d, 'sessionLossMax') as HTMLInputElement).value).toBe('-40');
      expect((field(d, 'totalStakeLimit') as HTMLInputElement).value).toBe('15');
      await fireEvent.input(field(d, 'autoPauseAfterLosses'), { target: { value: '2' } });
      expect(d.querySelector('[data-testid="refusal-autoPauseAfterLosses"]')?.textContent).toBe('Pause auto après pertes : un nombre entier de 3 à 15');
      await fireEvent.input(field(d, 'autoPauseAfterLosses'), { target: { value: '8' } });
      await fireEvent.input(field(d, 'totalStakeLimit'), { target: { value: '12,5' } });
      // A typed limit no longer follows the capital.
      await fireEvent.input(field(d, 'capital'), { target: { value: '400' } });
    });
    expect(dialog.isConnected).toBe(false);
    expect(session.state.capitalOrigin).toBe(400);
    expect(session.state.limits).toMatchObject({ totalStakeLimit: 12.5, sessionLossMax: -40, autoPauseAfterLosses: 8 });
  });
});
