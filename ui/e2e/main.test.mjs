// A game on the main screen in the real window: start dialog, a fixed method, numbers on the table,
// the money after each spin, and the game back after a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, newDataHome, withApp, PATIENCE_MS } from './harness.mjs';
import { button, byTestId, cell, clickInView, historyStrip, methodCard, signUp, text, waitFor } from './main-screen.mjs';

const EMAIL = 'joueur@example.org';

async function coveredNumbers(driver) {
  return driver.executeScript(
    `return [...document.querySelectorAll('.table [data-number].covered')].map((c) => Number(c.dataset.number)).sort((a, b) => a - b)`,
  );
}

test('100 € at 1 € on "Douzaine Or": 20 loses 13 €, 5 wins at x2, and a restart brings the game back', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await signUp(driver, EMAIL);

    await button(driver, '▶ Démarrer').click();
    const capital = await driver.findElement(By.css('[data-field="capital"]'));
    await capital.clear();
    await capital.sendKeys('100');
    await clickInView(driver, await driver.findElement(By.css('[data-chip="3"]')));
    await button(driver, 'Valider & démarrer').click();
    await driver.wait(async () => (await text(driver, 'balance')) === '100,00', PATIENCE_MS);
    assert.equal(await text(driver, 'chip'), '1€');

    const card = await methodCard(driver, 'Douzaine Or');
    await card.findElement(By.css('[role="switch"]')).click();
    assert.deepEqual(await coveredNumbers(driver), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);

    await cell(driver, 20).click();
    await driver.wait(async () => (await text(driver, 'balance')) === '87,00', PATIENCE_MS);
    assert.equal(await text(driver, 'level'), 'x2');
    // Level 2 on the 14 numbers (the zero, the repeated 20) would be 28 €: "Limite de Mise Totale" starts at
    // 15 % of the capital, 15 €, so one chip each.
    assert.equal(await text(driver, 'stake'), '14,00');

    await cell(driver, 5).click();
    await driver.wait(async () => (await text(driver, 'balance')) === '109,00', PATIENCE_MS);
    assert.deepEqual(await historyStrip(driver), ['5', '20']);
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'main-screen');
    await driver.wait(async () => (await historyStrip(driver)).length === 2, PATIENCE_MS);
    assert.deepEqual(await historyStrip(driver), ['5', '20']);
    assert.equal(await text(driver, 'balance'), '109,00');
    // Douzaine Or with the zero and the repeated 5.
    assert.deepEqual(await coveredNumbers(driver), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    const card = await methodCard(driver, 'Douzaine Or');
    assert.equal(await card.findElement(By.css('[role="switch"]')).getAttribute('aria-checked'), 'true');
  });
});

test('the keyboard enters numbers: 3 then 7 waits for Enter, 2 then 5 is 25, 8 goes at once, and digits need no Space', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, EMAIL);
    const body = await driver.findElement(By.css('body'));
    const type = async (...keys) => {
      for (const key of keys) await body.sendKeys(key);
    };
    await type(' ', '3', '7');
    assert.equal(await text(driver, 'typed'), '7');
    await type(Key.ENTER);
    await type(' ', '2', '5', ' ', '8');
    await driver.wait(async () => (await historyStrip(driver)).length === 3, PATIENCE_MS);
    assert.deepEqual(await historyStrip(driver), ['8', '25', '7']);

    // Straight on the screen, also right after a click on the table (the cell keeps the focus).
    await type('1', '7', '9', '0', '5');
    await cell(driver, 20).click();
    await type('3', '2');
    await driver.wait(async () => (await historyStrip(driver)).length === 8, PATIENCE_MS);
    assert.deepEqual(await historyStrip(driver), ['32', '20', '5', '9', '17', '8', '25', '7']);
  });
});
