// @vitest-environment jsdom
// The "Analyse" panel on the main screen: opened by the header's chart button, closed by its cross or a
// click outside; the backtester's guards and running flag; failures as French messages with the previous
// result kept; the walk-forward and bias fallbacks; nothing asked while the panel is closed.
import { cleanup, fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import type { BacktestSummary } from '../../native';
import MainScreen from '../MainScreen.svelte';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage, settle } from '../testing/fakes';
import { FakeNative } from '../testing/native';
import { seededRandom } from '../testing/random';
import { buildMainScreen } from '../wiring';

let logged: string[] = [];
beforeEach(() => {
  logged = [];
  setLogSink((_level, args) => logged.push(args.map(String).join(' ')));
});
afterEach(() => {
  cleanup();
  setLogSink(null);
});

const backtest = (profit: number): BacktestSummary => ({
  total_spins: 60,
  win_rate: 15,
  profit,
  max_drawdown: 25.5,
  best_streak: 2,
  worst_streak: 11,
  roi: -4.25,
  sharpe_ratio: 0.123,
  capital_curve: [300, 296, 310, 300 + profit],
});

async function mount(spins: number) {
  const clock = new FakeClock();
  const native = new FakeNative();
  native.answers.run_backtest_summary = ({ config }) => backtest(config.strategy === 'tiers' ? 40 : -12.75);
  native.answers.compare_strategies_summary = () => ({
    results: [
      ['sniper', { profit: -12.75, win_rate: 15 }],
      ['tiers', { profit: 40, win_rate: 15 }],
      ['sectors', { profit: 10, win_rate: 15 }],
    ],
    best_strategy: 'tiers',
    best_profit: 40,
  });
  native.answers.run_monte_carlo = ({ simulations }) => ({
    simulations,
    avg_profit: 5.5,
    std_dev: 20,
    win_probability: 55,
    ruin_probability: 1.5,
    percentile_5: -30,
    percentile_50: 4,
    percentile_95: 41,
  });
  const built = buildMainScreen({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth(), native, random: seededRandom(5) });
  built.actions.sniper!.setAutomatic(false);
  render(MainScreen, { screen: built });
  await clock.advance(0);
  built.session.removeHistoryLimit(50);
  for (let i = 0; i < spins; i++) await built.session.onNumber((i * 5) % 37);
  await clock.advance(2000);
  const open = async () => {
    await fireEvent.click(screen.getByRole('button', { name: 'Analyse' }));
    await settle();
    return within(screen.getByTestId('analysis-panel'));
  };
  const switchOn = async () => {
    await fireEvent.click(screen.getByRole('switch', { name: 'Backtester HP (Natif)' }));
    return within(screen.getByTestId('backtester'));
  };
  return { ...built, native, clock, open, switchOn };
}

const buttonNamed = (inside: ReturnType<typeof within>, text: string) => inside.getByText(text, { selector: 'button' }) as HTMLButtonElement;

// The whole screen is drawn in jsdom: slow on a loaded machine.
describe('the analysis panel', { timeout: 30000 }, () => {
  it('opens from the header and closes by its cross and by a click outside', async () => {
    const { open } = await mount(12);
    const panel = await open();
    expect(panel.getByTestId('card-spins').textContent).toBe('12');
    await fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    expect(screen.queryByTestId('analysis-panel')).toBeNull();

    await open();
    await fireEvent.click(screen.getByRole('dialog').parentElement!);
    expect(screen.queryByTestId('analysis-panel')).toBeNull();
  });

  it.each([
    { spins: 49, backtest: false, walkForward: false },
    { spins: 50, backtest: true, walkForward: false },
    { spins: 99, backtest: true, walkForward: false },
    { spins: 100, backtest: true, walkForward: true },
  ])('with $spins numbers: backtest buttons $backtest, walk-forward $walkForward', async ({ spins, backtest, walkForward }) => {
    const { open, switchOn } = await mount(spins);
    await open();
    const section = await switchOn();
    for (const text of ['Lancer Backtest', 'Comparer Stratégies', 'Monte Carlo (100 sims)']) {
      expect(buttonNamed(section, text).disabled).toBe(!backtest);
    }
    expect(buttonNamed(section, 'Valider Strategie (Walk-Forward)').disabled).toBe(!walkForward);
    expect(section.queryByText(`Minimum 50 spins requis (${spins}/50)`) !== null).toBe(!backtest);
    expect(section.queryByText(`ℹ️ Walk-Forward requiert 100+ spins (${spins}/100)`) !== null).toBe(!walkForward);
  });

  it('disables the backtester while a run is on and shows its figures and curve when it answers', async () => {
    const { open, switchOn, native, clock } = await mount(60);
    await open();
    const section = await switchOn();
    native.holding = true;
    await fireEvent.click(buttonNamed(section, 'Lancer Backtest'));
    expect(buttonNamed(section, 'Test en cours...').disabled).toBe(true);
    expect(buttonNamed(section, 'Monte Carlo (100 sims)').disabled).toBe(true);
    native.release();
    await clock.advance(0);

    const result = within(section.getByTestId('backtest-result'));
    expect(result.getByText('📈 Résultats: SNIPER')).toBeTruthy();
    expect(result.getByText('15,0%')).toBeTruthy();
    expect(result.getByText('-12,75€')).toBeTruthy();
    expect(result.getByText('-4,3%')).toBeTruthy();
    expect(result.getByText('-25,50€')).toBeTruthy();
    expect(result.getByText('0,12')).toBeTruthy();
    expect(result.getByTestId('chart-reference')).toBeTruthy();
    expect(buttonNamed(section, 'Lancer Backtest').disabled).toBe(false);
    expect(logged.some((line) => line.startsWith('[BACKTESTER] Résultat:'))).toBe(true);
    expect(native.calls.find((c) => c.name === 'run_backtest_summary')!.args.config.history).toHaveLength(60);
  });

  it('compares the strategies, backtests the best one, and keeps a result when a later run fails', async () => {
    const { open, switchOn, native, clock, session } = await mount(60);
    await open();
    const section = await switchOn();
    await fireEvent.click(buttonNamed(section, 'Comparer Stratégies'));
    await clock.advance(0);
    const comparison = within(section.getByTestId('comparison-result'));
    expect(comparison.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['TIERS+40€15%', 'SECTEURS+10€15%', 'SNIPER-13€15%']);
    // A kept comparison says when it was run, and that the game has gone on since.
    expect(comparison.getByTestId('ran-at').textContent).toBe('Calculé au tour #60');
    for (const n of [1, 2, 3]) await session.onNumber(n);
    await settle();
    expect(comparison.getByTestId('ran-at').textContent).toBe("Calculé au tour #60 · 3 spins depuis : relancez pour l'actualiser");
    await fireEvent.click(buttonNamed(comparison, 'Utiliser cette stratégie'));
    await clock.advance(0);
    expect(section.getByText('📈 Résultats: TIERS')).toBeTruthy();
    expect(logged).toContain('[BACKTESTER] Stratégie sélectionnée: TIERS');

    await fireEvent.click(buttonNamed(section, 'Monte Carlo (100 sims)'));
    await clock.advance(0);
    expect(within(section.getByTestId('monte-carlo-result')).getByText('5%: -30€ 50%: +4€ 95%: +41€')).toBeTruthy();
    native.failing.add('run_monte_carlo');
    await fireEvent.click(buttonNamed(section, 'Monte Carlo (100 sims)'));
    await clock.advance(0);
    expect(screen.getByTestId('analysis-message').textContent).toBe('La simulation Monte Carlo a échoué : run_monte_carlo failed');
    expect(section.getByTestId('monte-carlo-result')).toBeTruthy();
    expect(buttonNamed(section, 'Monte Carlo (100 sims)').disabled).toBe(false);
  });

  it('falls back to the page-side walk-forward and bias test when the native ones fail', async () => {
    const { open, switchOn, native, clock } = await mount(100);
    native.failing.add('run_walk_forward');
    native.failing.add('detect_bias_full');
    const panel = await open();
    await clock.advance(0);
    expect(panel.getByTestId('bias-level').textContent).toBe('PAS DE BIAIS');
    expect(logged.some((line) => line.startsWith('[BiasIndicator] Test natif indisponible, calcul côté page: detect_bias_full failed'))).toBe(true);

    const section = await switchOn();
    await fireEvent.click(buttonNamed(section, 'Valider Strategie (Walk-Forward)'));
    await clock.advance(0);
    expect(section.getByTestId('walk-forward-badge').textContent).toBe('? DONNEES');
    expect(section.getByTestId('walk-forward-windows').textContent).toBe('0');
    expect(screen.getByTestId('analysis-message').textContent).toMatch(/^Validation native indisponible/);
  });

  it('labels the numbers called hot with their corrected p, and never calls one significant that does not pass', async () => {
    const { open, native, clock } = await mount(100);
    const fair = native.answers.detect_bias_full!;
    // The chi-square's own cut at 3.841 names 36 "hot" beside "PAS DE BIAIS".
    native.answers.detect_bias_full = (args) => {
      const answer = fair(args);
      const hot36 = { number: 36, observed: 6, expected: 2.7, deviation_percent: 122, direction: 'Hot' as const, contribution: 4 };
      return { ...answer, chi_square: { ...answer.chi_square, chi_square_value: 30.2, biased_numbers: [hot36] } };
    };
    const panel = await open();
    await clock.advance(0);
    expect(panel.getByTestId('bias-level').textContent).toBe('PAS DE BIAIS');
    expect(panel.getByTestId('bias-hot').textContent).toMatch(/^\s*Numeros chauds:\s*36/);
    expect(panel.getByTestId('bias-hot-label').textContent).toBe('p corrigé 1,00 · non significatif');
    expect(panel.getByTestId('evidence-numbers-sentence').textContent).toBe('Aucun numéro ne se distingue du hasard : p corrigé 1,00');
    expect(panel.getByTestId('bias-sector').textContent).toMatch(/\(Kuiper p = 0,60\)$/);
    expect(native.calls.find((c) => c.name === 'get_bias_evidence')?.args.history).toHaveLength(100);
  });

  it.each([
    // The statistics' "hot" is three sightings in the newest 50: once (a fresh game) is nothing, twelve is.
    { name: 'a number seen once', repeats: 0, label: 'p corrigé 1,00 · non significatif' },
    { name: 'a number seen twelve times in 50', repeats: 12, label: 'significatif : 36 (p corrigé < 0,001)' },
  ])('"HOT" carries the corrected p over the newest 50 numbers: $name', async ({ repeats, label }) => {
    const { open, session, clock } = await mount(38);
    for (let i = 0; i < repeats; i++) await session.onNumber(36);
    await clock.advance(2000);
    const panel = await open();
    expect(panel.getByTestId('hot-corrected').textContent).toBe(label);
    // Each wheel section shows its own corrected p beside its deviation.
    for (const name of ['VOISINS', 'TIERS', 'ORPHELINS', 'ZÉRO']) {
      expect(panel.getByText(name).parentElement!.textContent).toMatch(/p (\d,\d+|< 0,001)$/);
    }
  });

  it("shows the page's own evidence for the numbers when the native evidence fails", async () => {
    const { open, native, clock, session } = await mount(100);
    native.failing.add('get_bias_evidence');
    for (let i = 0; i < 30; i++) await session.onNumber(17);
    const panel = await open();
    await clock.advance(0);
    expect(logged.some((line) => line.startsWith('[BiasIndicator] Évidence native indisponible, calcul côté page: get_bias_evidence failed'))).toBe(true);
    const [leader] = panel.getAllByTestId('evidence-number');
    expect(leader.textContent).toMatch(/^17\s*32 \/ 3,5/);
    expect(leader.className).toContain('significant');
    expect(panel.queryByTestId('evidence-numbers-sentence')).toBeNull();
  });

  it('asks the bias test on each new number only while it is open', async () => {
    const { open, native, clock, session } = await mount(20);
    const fair = native.answers.detect_bias_full!;
    native.answers.detect_bias_full = (args) => {
      const answer = fair(args);
      return { ...answer, chi_square: { ...answer.chi_square, bias_level: 'InsufficientData', chi_square_value: 0 } };
    };
    const asked = () => native.calls.filter((c) => c.name === 'detect_bias_full').length;
    expect(asked()).toBe(0);
    const panel = await open();
    expect(asked()).toBe(1);
    expect(panel.getByTestId('bias-level').textContent).toBe('COLLECTE EN COURS');
    expect(panel.getByText('20 / 100 spins')).toBeTruthy();
    await session.onNumber(3);
    await clock.advance(0);
    expect(asked()).toBe(2);
    expect(panel.getByText('21 / 100 spins')).toBeTruthy();

    await fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
    await session.onNumber(4);
    await clock.advance(0);
    expect(asked()).toBe(2);
  });
});
