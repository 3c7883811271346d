// @vitest-environment jsdom
// The SNIPER card on the "Sniper" tab: its switches and buttons act on the engine, its status follows it.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import MainScreen from '../MainScreen.svelte';
import { isSniper } from '../game/methods';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, settle } from '../testing/fakes';
import { seededRandom } from '../testing/random';
import { buildMainScreen } from '../wiring';

beforeAll(() => setLogSink(null));
afterEach(cleanup);

async function mount() {
  const clock = new FakeClock();
  const built = buildMainScreen({
    storage: new MemoryStorage(),
    clock,
    cloud: new FakeCloud(),
    auth: new FakeAuth(),
    native: null,
    random: seededRandom(3),
  });
  render(MainScreen, { screen: built });
  await clock.advance(0);
  await fireEvent.click(screen.getByRole('tab', { name: 'Sniper' }));
  const card = screen.getByTestId('sniper-card');
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await built.session.onNumber(n);
    await settle();
  };
  return { ...built, card, play, inCard: within(card) };
}

describe('the SNIPER card', () => {
  it('shows the targets, the mode, the confidence and the session once SNIPER comes on', async () => {
    const { card, inCard, play, session } = await mount();
    expect(card.classList.contains('armed')).toBe(false);
    await play(5, 17, 22);
    expect(card.classList.contains('armed')).toBe(true);
    expect(inCard.getByRole('switch', { name: 'SNIPER' }).getAttribute('aria-checked')).toBe('true');
    const shown = [...screen.getByTestId('sniper-numbers').querySelectorAll('.num')].map((n) => Number(n.textContent));
    expect(shown).toEqual(session.state.methods.find(isSniper)!.fixedNumbers);
    expect(inCard.getByText(`${shown.length} n°`)).toBeTruthy();
    expect(screen.getByTestId('sniper-mode').textContent).toMatch(/^[A-Z]+$/);
    expect(screen.getByTestId('sniper-confidence').textContent).toMatch(/^\d+%$/);
    expect(screen.getByTestId('sniper-session').textContent).toBe('Session: 0');
    expect(inCard.getByText('v9.1')).toBeTruthy();
  });

  it('switches AUTO-BET, the modes, the count and the 👤 switch', async () => {
    const { inCard, session } = await mount();
    const auto = inCard.getByTitle('Auto-Bet: Injection automatique des numéros Sniper à chaque spin');
    expect(auto.textContent).toBe('AUTO-BET');
    await fireEvent.click(auto);
    expect(auto.textContent).toBe('MANUAL');

    const pressed = () => ['AUTO', 'FIXE', '🛡️'].map((name) => inCard.getByRole('button', { name }).getAttribute('aria-pressed'));
    expect(pressed()).toEqual(['true', 'false', 'false']);
    await fireEvent.click(inCard.getByRole('button', { name: '🛡️' }));
    expect(pressed()).toEqual(['false', 'false', 'true']);

    await fireEvent.click(inCard.getByText('5 n°'));
    expect(inCard.getByTestId('sniper-count').textContent).toBe('6 n°');
    expect(session.state.methods.find(isSniper)!.maxNumbers).toBe(6);

    const dealer = inCard.getByTitle('Détecte changement croupier');
    expect(dealer.getAttribute('aria-checked')).toBe('true');
    await fireEvent.click(dealer);
    expect(dealer.getAttribute('aria-checked')).toBe('false');
  });

  it('shows COMBO, the cycle, the badges and the first warning, and starts a new session', async () => {
    const { inCard, play, sniper, session } = await mount();
    await play(5, 17, 22);
    Object.assign(sniper.sniper, {
      signalCount: 3,
      cycleState: 'cold',
      sessionWins: 2,
      sessionLosses: 19,
      sessionStopped: true,
      recoveryLevel: 3,
      recoveryLosses: 6,
      streak: { wins: 0, losses: 6 },
    });
    session.changed();
    await settle();
    expect(inCard.getByText('COMBO x3')).toBeTruthy();
    expect(inCard.getByText('CYCLE FROID')).toBeTruthy();
    expect(inCard.getByText('RECOVERY 3/4')).toBeTruthy();
    expect(inCard.getByTestId('sniper-streak').textContent).toBe('✗6');
    expect(inCard.getByTestId('sniper-session').textContent).toBe('Session: -17');
    expect(inCard.getByTestId('sniper-warning').textContent).toBe('🛑 SESSION LIMIT ATTEINT - STOP RECOMMANDÉ');

    await fireEvent.click(inCard.getByTitle('Nouvelle session'));
    expect(inCard.getByTestId('sniper-session').textContent).toBe('Session: 0');
    expect(inCard.queryByTestId('sniper-warning')).toBeNull();
    expect(inCard.queryByText('CYCLE FROID')).toBeNull();
  });

  it('"Générer" puts a run on SNIPER in manual mode', async () => {
    const { inCard, play, session } = await mount();
    await fireEvent.click(inCard.getByText('AUTO-BET'));
    await play(5, 17, 22);
    const sniperMethod = session.state.methods.find(isSniper)!;
    expect(sniperMethod.enabled).toBe(false);
    await fireEvent.click(inCard.getByText('Générer'));
    await settle();
    expect(sniperMethod.enabled).toBe(true);
    expect(sniperMethod.fixedNumbers.length).toBeGreaterThan(0);
    expect((inCard.getByText('Générer') as HTMLButtonElement).disabled).toBe(false);
  });
});
