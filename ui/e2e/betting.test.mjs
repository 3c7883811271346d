// "Miser" and the simulation in the real window: the chips are placed by real pointer clicks on another
// X client's window standing for the casino's layout, and a fast simulation runs to its end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, openRecorderWindow, withApp, until, PATIENCE_MS } from './harness.mjs';
import { button, byTestId, clickInView, methodCard, setLossLimit, signUp, startGameWithoutStops, textOf, waitFor } from './main-screen.mjs';

// The casino's window, in screen coordinates, clear of ours (centred on the 1280×1024 display).
const CASINO = { x: 850, y: 40, width: 420, height: 300 };
const CLICK_DELAY_S = 0.15;

/** The casino's layout: twelve columns of three numbers, zero on the left, the 1 € chip and the doubler below. */
function casinoLayout() {
  const inCasino = (x, y) => ({ x: CASINO.x + x, y: CASINO.y + y });
  const numbers = { 0: inCasino(15, 100) };
  for (let n = 1; n <= 36; n++) numbers[n] = inCasino(40 + Math.floor((n - 1) / 3) * 30, 140 - ((n - 1) % 3) * 40);
  return { chips: { 1: inCasino(60, 250) }, numbers, doubler: inCasino(300, 250), clickDelay: CLICK_DELAY_S };
}

/** What a click at a window-relative point of the casino's window was aimed at. */
function targetOf(layout, x, y) {
  const at = (p) => p.x - CASINO.x === x && p.y - CASINO.y === y;
  if (at(layout.chips[1])) return 'chip';
  if (layout.doubler && at(layout.doubler)) return 'doubler';
  const n = Object.keys(layout.numbers).find((key) => at(layout.numbers[key]));
  return n === undefined ? `(${x}, ${y})` : Number(n);
}

async function startGameAtOneEuro(driver) {
  await button(driver, '▶ Démarrer').click();
  const dialog = await driver.findElement(By.css('[role="dialog"]'));
  await clickInView(driver, await dialog.findElement(By.css('[data-chip="3"]')));
  for (const label of ['Toujours jouer le 0', 'Jouer la répétition']) {
    await clickInView(driver, await dialog.findElement(By.xpath(`.//label[normalize-space()="${label}"]/input`)));
  }
  await button(driver, 'Valider & démarrer').click();
  await driver.wait(async () => (await textOf(driver, 'chip')) === '1€', PATIENCE_MS);
}

test('"Miser" clicks the chip, each covered number in increasing order and the doubler, the calibrated delay apart', async () => {
  const casino = await openRecorderWindow(CASINO.x, CASINO.y, CASINO.width, CASINO.height);
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'mise@example.org');
    // The calibration as the calibration screen stores it; the main screen reads it when it starts.
    const layout = casinoLayout();
    await driver.executeScript('localStorage.setItem("quintar_calibration", arguments[0])', JSON.stringify(layout));
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');

    await startGameAtOneEuro(driver);
    const card = await methodCard(driver, 'Douzaine Or');
    await card.findElement(By.css('[role="switch"]')).click();
    // A losing number: the next bet is two chips per number, one click each and one doubling.
    await driver.findElement(By.css('.table [data-number="20"]')).click();
    await driver.wait(async () => (await textOf(driver, 'level')) === 'x2', PATIENCE_MS);

    await setLossLimit(driver, 'Limite de Mise Totale', 30);

    const bet = await driver.findElement(By.css('button.bet'));
    // The floating widget lies over the bottom of the window: the player scrolls the button to the middle.
    await clickInView(driver, bet);
    await driver.wait(async () => (await bet.getText()) === 'Mise...', PATIENCE_MS);
    assert.equal(await bet.isEnabled(), false);
    await driver.wait(async () => (await textOf(driver, 'bet-message')) !== null, PATIENCE_MS);
    assert.equal(await textOf(driver, 'bet-message'), '✅ Mise placée : 12 clics numéros + 1 doubler');
    assert.equal(await bet.getText(), 'Miser');

    const presses = casino.events
      .map(({ line, at }) => ({ words: line.split(' '), at }))
      .filter(({ words }) => words[0] === 'press')
      .map(({ words, at }) => ({ target: targetOf(layout, Number(words[2]), Number(words[3])), at }));
    assert.deepEqual(
      presses.map((p) => p.target),
      ['chip', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 'doubler'],
    );
    const gaps = presses.slice(1).map((p, i) => p.at - presses[i].at);
    const D = CLICK_DELAY_S * 1000;
    assert.ok(gaps[0] >= 2 * D, `chip → first number ${gaps[0]} ms`);
    for (const gap of gaps.slice(1, -1)) assert.ok(gap >= D, `between two numbers ${gap} ms`);
    assert.ok(gaps.at(-1) >= 2.5 * D, `last number → doubler ${gaps.at(-1)} ms`);
  }).finally(() => casino.close());
});

test('"Prochaine mise" shows each number with its chips and its method, the total, and "Miser" clicks just that', async () => {
  const casino = await openRecorderWindow(CASINO.x, CASINO.y, CASINO.width, CASINO.height);
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'prochaine@example.org');
    // No doubler: every chip of the plan is one click on its number.
    const layout = { ...casinoLayout(), doubler: null };
    await driver.executeScript('localStorage.setItem("quintar_calibration", arguments[0])', JSON.stringify(layout));
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');
    await startGameAtOneEuro(driver);
    const card = await methodCard(driver, 'Douzaine Or');
    await card.findElement(By.css('[role="switch"]')).click();
    await driver.findElement(By.css('.table [data-number="20"]')).click();
    await driver.wait(async () => (await textOf(driver, 'level')) === 'x2', PATIENCE_MS);

    const strip = await driver.executeScript(
      `return [...document.querySelectorAll('[data-testid="next-bet"] .bet')].map((b) => [Number(b.dataset.number), Number(b.dataset.chips), b.querySelector('i').textContent, b.title])`,
    );
    assert.deepEqual(strip.map(([n, chips]) => [n, chips]), Array.from({ length: 12 }, (_, i) => [i + 1, 2]));
    assert.ok(strip.every(([, , tag, title]) => tag === 'DO' && title.endsWith('(Douzaine Or)')));
    assert.equal(await textOf(driver, 'next-bet-total'), '24,00 €');
    assert.equal(await textOf(driver, 'stake'), '24,00');

    await clickInView(driver, await driver.findElement(By.css('button.bet')));
    await driver.wait(async () => (await textOf(driver, 'bet-message')) !== null, PATIENCE_MS);
    const clicks = new Map();
    for (const { line } of casino.events) {
      const words = line.split(' ');
      if (words[0] !== 'press') continue;
      const target = targetOf(layout, Number(words[2]), Number(words[3]));
      if (typeof target === 'number') clicks.set(target, (clicks.get(target) ?? 0) + 1);
    }
    assert.deepEqual([...clicks], strip.map(([n, chips]) => [n, chips]));

    // Paused, the strip says the spin is observed and why, and "Miser" places nothing.
    await button(driver, 'Pause').click();
    await driver.wait(async () => (await textOf(driver, 'next-bet-observed')) === 'observé — pause manuelle, « Reprendre » pour miser', PATIENCE_MS);
  }).finally(() => casino.close());
});

test('a simulation of 500 spins at 10 ms runs to its end with the progress and the capital shown', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'simulation@example.org');
    await startGameWithoutStops(driver);
    await driver.findElement(By.css('[aria-label="Mode Simulation"]')).click();
    await driver.findElement(By.xpath('//*[normalize-space()="Simule un vrai croupier avec signature (std 3-7). Change de croupier tous les 50-150 spins."]'));
    await driver.executeScript(
      `const slider = document.querySelector('[data-testid="sim-speed"]');
       slider.value = '10';
       slider.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    assert.equal(await textOf(driver, 'sim-interval'), '10');
    await button(driver, 'Lancer 500 spins').click();
    await button(driver, 'Arrêter la simulation');
    assert.match(await textOf(driver, 'sim-progress'), /^\d+\/500$/);

    await driver.wait(async () => (await textOf(driver, 'sim-progress')) === '500/500', 2 * PATIENCE_MS);
    await driver.wait(until.elementLocated(By.xpath('//button[normalize-space()="Lancer 500 spins"]')), PATIENCE_MS);
    assert.equal(await driver.findElement(byTestId('sim-bar')).getAttribute('style'), 'width: 100%;');
    assert.match(await textOf(driver, 'sim-capital'), /^\d+€$/);
    assert.match(await textOf(driver, 'sim-winrate'), /^\d+%$/);
    assert.equal(await textOf(driver, 'tour'), '#500');
  });
});
