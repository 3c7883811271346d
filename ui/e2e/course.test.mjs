// The game's course in the real window: its capital curve on the main screen, its summary when a new game ends
// it and when the player signs out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, PATIENCE_MS, withApp, until } from './harness.mjs';
import { saveScreenshots } from './layout.mjs';
import { button, byTestId, cell, methodCard, signUp, sniperManual, text, waitFor } from './main-screen.mjs';

/** The summary dialog's figures, label to value. */
async function figures(driver) {
  await waitFor(driver, 'game-report');
  return driver.executeScript(
    `return Object.fromEntries([...document.querySelectorAll('[data-testid="game-report"] dd')].map((d) => [d.dataset.figure, d.innerText]))`,
  );
}

test('a new game shows the summary of the game it ends, a stop leaves its line and its summary, signing out shows the course so far', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'joueur@example.org');
    await waitFor(driver, 'table-button');
    await button(driver, '▶ Démarrer').click();
    // No stop on the way: a stop would end the game itself.
    for (const [field, value] of [
      ['capital', '1000'],
      ['stopGain', '1000000'],
      ['stopLoss', '-1000000'],
    ]) {
      const input = await driver.findElement(By.css(`[data-field="${field}"]`));
      await input.clear();
      await input.sendKeys(value);
    }
    await driver.executeScript('arguments[0].click()', await driver.findElement(By.css('[data-chip="3"]')));
    await button(driver, 'Valider & démarrer').click();
    await driver.wait(async () => (await text(driver, 'balance')) === '1000,00', PATIENCE_MS);
    await sniperManual(driver);
    const card = await methodCard(driver, 'Douzaine Or');
    await card.findElement(By.css('[role="switch"]')).click();

    // Douzaine Or with the zero and the repeated number: 20 loses 13 € (13 numbers), 30 loses 28 € (14 at x2),
    // 5 wins 108 € on 42 € (x3); 1 000 € keep every stake within the total-stake limit.
    for (const n of [20, 30, 5]) await cell(driver, n).click();
    await driver.wait(async () => (await text(driver, 'balance')) === '1025,00', PATIENCE_MS);
    assert.ok(await driver.findElement(byTestId('course-curve')).isDisplayed());
    const shown = { balance: await text(driver, 'balance'), pl: await text(driver, 'pl') };

    // The next game stops at its first gain.
    await button(driver, '▶ Démarrer').click();
    const stopGain = await driver.findElement(By.css('[data-field="stopGain"]'));
    await stopGain.clear();
    await stopGain.sendKeys('1');
    await button(driver, 'Valider & démarrer').click();
    const summary = await figures(driver);
    assert.deepEqual(summary, {
      Spins: '3',
      Misé: '83,00 €',
      Gagné: '108,00 €',
      Résultat: `${shown.pl} €`,
      Capital: `1000,00 → ${shown.balance} €`,
      'Plus forte baisse': '-41,00 €',
      'Meilleure série': '1 gain de suite (+66,00 €)',
      'Pire série': '2 pertes de suite (-41,00 €)',
    });
    const dialog = await driver.findElement(By.css('[role="dialog"]'));
    assert.equal(await dialog.getAttribute('aria-label'), 'Partie terminée');
    assert.equal(await dialog.findElement(By.xpath('.//button[normalize-space()="Export CSV"]')).isEnabled(), true);
    await dialog.findElement(By.xpath('.//button[normalize-space()="Fermer"]')).click();
    await driver.wait(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, PATIENCE_MS);

    // 20 loses, 7 wins: the stop leaves a line in the dock, the table still takes numbers, "Bilan" sums the game up.
    for (const n of [20, 7]) await cell(driver, n).click();
    const ended = await waitFor(driver, 'game-ended');
    assert.match(await ended.getText(), /^🏁 Partie terminée, objectif atteint : 2 spins, \+\d+,\d\d €/);
    await saveScreenshots(driver, [['main-stopped', null]]);
    await cell(driver, 32).click();
    await driver.wait(async () => (await text(driver, 'tour')) === '#3', PATIENCE_MS);
    await ended.findElement(By.xpath('.//button[normalize-space()="Bilan"]')).click();
    assert.equal(await (await driver.findElement(By.css('[role="dialog"]'))).getAttribute('aria-label'), 'Partie terminée : objectif atteint');
    assert.equal((await figures(driver)).Spins, '2');
    await driver.findElement(By.xpath('//*[@role="dialog"]//button[normalize-space()="Fermer"]')).click();
    const balance = await text(driver, 'balance');

    // The way out through the settings: the summary of the game, the number seen since the stop too, comes up over
    // the sign-in screen.
    await driver.findElement(By.css('[title="Paramètres"]')).click();
    await waitFor(driver, 'settings-screen');
    await driver.findElement(By.css('[aria-label="Se déconnecter"]')).click();
    await waitFor(driver, 'auth-screen');
    const afterSignOut = await figures(driver);
    assert.equal(afterSignOut.Spins, '3 (2 misés)');
    assert.equal(afterSignOut.Capital, `1000,00 → ${balance} €`);
    const report = await driver.wait(until.elementLocated(By.css('[role="dialog"]')), PATIENCE_MS);
    assert.equal(await report.getAttribute('aria-label'), 'Déconnexion : bilan de la partie');
  });
});
