// The "Analyse" panel in the real window: 120 numbers typed on the keyboard, the panel opened from the
// header, the backtest (with its capital curve), the comparison, Monte Carlo and the walk-forward run on the
// real native side, the bias indicator's level and the distance wheel's 37 numbers. Screenshots of the panel
// go to build/screens/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, withApp, PATIENCE_MS } from './harness.mjs';
import { saveScreenshots } from './layout.mjs';
import { button, byTestId, clickInView, signUp, startGameWithoutStops, textOf, waitFor } from './main-screen.mjs';

/** 120 numbers from a small seeded generator: no pattern a tracker would lock on to. */
const NUMBERS = (() => {
  let x = 20261216;
  return Array.from({ length: 120 }, () => {
    x = (x * 1103515245 + 12345) % 2 ** 31;
    return (x >> 8) % 37;
  });
})();
const LEVELS = ['BIAIS FORT', 'BIAIS MODERE', 'BIAIS FAIBLE', 'PAS DE BIAIS'];

const tour = async (driver) => Number((await textOf(driver, 'tour')).replace('#', ''));
const text = async (driver, id) => (await textOf(driver, id))?.trim();
const panelButton = (driver, label) =>
  driver.findElement(By.xpath(`//*[@data-testid="analysis-panel"]//button[normalize-space()="${label}"]`));

/** Types a number as a player does: space opens the entry, then its digits (Enter after a lone 0 to 3). */
async function type(driver, n) {
  const before = await tour(driver);
  const keys = [' ', ...String(n)];
  if (n <= 3) keys.push(Key.ENTER);
  await driver.actions().sendKeys(...keys).perform();
  await driver.wait(async () => (await tour(driver)) === before + 1, PATIENCE_MS, `${n} was not entered`);
}

/** Clicks a panel button and waits for the result it fills. */
async function run(driver, label, resultId) {
  await clickInView(driver, await panelButton(driver, label));
  await driver.wait(async () => (await driver.findElements(byTestId(resultId))).length > 0, PATIENCE_MS, `${label}: no result`);
  return text(driver, resultId);
}


test('120 typed numbers: the analysis panel runs every native evaluation and draws the distance wheel', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'analyste@example.org');
    await startGameWithoutStops(driver);
    // No history limit: the panel sees all 120 numbers.
    await driver.actions().doubleClick(await driver.findElement(byTestId('history-limit'))).perform();
    await driver.wait(async () => (await text(driver, 'history-limit')) === '∞', PATIENCE_MS);
    // Keys go to the page, not to the button just clicked (a space would press it).
    await driver.executeScript('document.activeElement.blur()');
    for (const n of NUMBERS) await type(driver, n);

    await driver.findElement(By.css('header button[aria-label="Analyse"]')).click();
    await waitFor(driver, 'analysis-panel');
    assert.equal(await text(driver, 'card-spins'), '120');
    await driver.wait(async () => LEVELS.includes(await text(driver, 'bias-level')), PATIENCE_MS, 'no bias level');
    assert.match(await text(driver, 'bias-pvalue'), /^p [=<] [01],\d{3} : /);
    assert.match(await text(driver, 'bias-sector'), /^Secteurs : /);

    // The distance wheel: the background refresh or the button brings the heatmap.
    await clickInView(driver, await driver.findElement(By.xpath('//*[@data-testid="distance-tracker"]//button')));
    await waitFor(driver, 'distance-wheel');
    const pockets = await driver.executeScript(
      'return [...document.querySelectorAll(\'[data-testid="distance-wheel"] text[data-number]\')].map((t) => Number(t.textContent))',
    );
    assert.deepEqual([...pockets].sort((a, b) => a - b), Array.from({ length: 37 }, (_, i) => i));
    assert.equal(await driver.executeScript('return document.querySelectorAll(\'[data-testid="distance-wheel"] path[data-distance]\').length'), 37);

    await clickInView(driver, await driver.findElement(By.css('[role="switch"][aria-label="Backtester HP (Natif)"]')));
    await waitFor(driver, 'backtester');

    const backtest = await run(driver, 'Lancer Backtest', 'backtest-result');
    assert.match(backtest, /📈 Résultats: SNIPER/);
    // The first 20 numbers only feed the predictors.
    assert.match(backtest, /Spins testés\s+100/);
    assert.match(backtest, /Win Rate\s+\d+,\d%/);
    assert.match(backtest, /Best: \d+ Worst: \d+/);
    const curve = await driver.findElement(By.css('[data-testid="capital-curve"] [data-testid="chart-curve"]')).getAttribute('d');
    assert.match(curve, /^M[\d.]+,[\d.]+ Q/);
    assert.equal((await driver.findElements(By.css('[data-testid="capital-curve"] [data-testid="chart-reference"]'))).length, 1);

    const comparison = await run(driver, 'Comparer Stratégies', 'comparison-result');
    assert.match(comparison, /Meilleure: [A-Z]+ \([+-]\d+€\)/);
    const rows = await driver.findElements(By.css('[data-testid="comparison-result"] li'));
    assert.ok(rows.length >= 2, `${rows.length} strategies compared`);

    const monteCarlo = await run(driver, 'Monte Carlo (100 sims)', 'monte-carlo-result');
    assert.match(monteCarlo, /Monte Carlo \(100 simulations\)/);
    assert.match(monteCarlo, /5%: [+-]\d+€ 50%: [+-]\d+€ 95%: [+-]\d+€/);
    assert.equal((await driver.findElements(byTestId('range-bar'))).length, 1);

    const walkForward = await run(driver, 'Valider Strategie (Walk-Forward)', 'walk-forward-result');
    // 120 numbers hold no 250-number window: the native answer has no windows to judge.
    assert.match(walkForward, /\? DONNEES/);
    assert.equal(await text(driver, 'walk-forward-windows'), '0');
    assert.equal((await driver.findElements(byTestId('analysis-message'))).length, 0, await text(driver, 'analysis-message'));

    // The panel's body scrolled to four places: its top, the backtest, Monte Carlo and its end.
    const scrolledTo = (where) =>
      `const body = document.querySelector('[data-testid="analysis-panel"]').closest('.body'); body.scrollTop = (body.scrollHeight - body.clientHeight) * ${where}`;
    await saveScreenshots(driver, [
      ['analysis-top', scrolledTo(0)],
      ['analysis-backtest', scrolledTo(0.4)],
      ['analysis-monte-carlo', scrolledTo(0.62)],
      ['analysis-bottom', scrolledTo(1)],
    ]);

    // The cross closes the panel.
    await driver.findElement(By.css('[role="dialog"][aria-label="Analyse"] button[aria-label="Fermer"]')).click();
    await driver.wait(async () => (await driver.findElements(byTestId('analysis-panel'))).length === 0, PATIENCE_MS);
    assert.ok(await button(driver, 'Miser'));
  });
});
