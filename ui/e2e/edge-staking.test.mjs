// "Miser seulement sur un avantage probable" in the real window: switched on at 99 % in "Gestion Pertes",
// AUTO-BET's targets then get no chip on twelve numbers that each came once (none has a probable edge), the
// SNIPER card says why and the balance stays; the choice is still there after a restart. The panel with the option
// is checked for layout at both sizes (screenshots in build/screens/).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, newDataHome, withApp, until, PATIENCE_MS } from './harness.mjs';
import { SCROLL_MAIN_TO_END, checkScreen, saveScreenshots } from './layout.mjs';
import { button, byTestId, setLossLimit, signUp, textOf } from './main-screen.mjs';

const OPTION = 'Miser seulement sur un avantage probable';
const checkbox = (driver, label) => driver.findElement(By.xpath(`//label[contains(., "${label}")]/input`));
const historyLength = (driver) => driver.executeScript('return document.querySelectorAll(\'[data-testid="history"] .ball\').length');
/** Numbers of the table that show chips of the next spin's stake. */
const staked = (driver) => driver.executeScript(`return document.querySelectorAll('.table [data-number] .badge:not(.empty)').length`);
const savedLevel = (driver) => driver.executeScript('return JSON.parse(window.localStorage.getItem("quintar_state") ?? "{}").edgeStakingLevel');

async function openLossPanel(driver) {
  await driver.findElement(By.css('[title="Outils"]')).click();
  await driver.findElement(By.css('[title="Gestion Pertes"]')).click();
  await driver.wait(until.elementLocated(By.xpath(`//label[contains(., "${OPTION}")]`)), PATIENCE_MS, 'no option in the panel');
}
const closeDialog = (driver) => driver.findElement(By.css('[role="dialog"] [aria-label="Fermer"]')).click();
const levelSelect = (driver) => driver.findElement(By.xpath('//label[contains(., "Seuil de probabilité")]/select'));

test('at 99 %, AUTO-BET observes numbers without an edge and says why; the choice survives a restart', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, async ({ driver }) => {
    await signUp(driver, 'prudent@example.org');
    // The start dialog offers the table played at once the tables are read.
    await driver.wait(async () => (await textOf(driver, 'table-button'))?.includes('Table'), PATIENCE_MS, 'the tables were not read');
    // Without the zero and repetition extras: what is covered is SNIPER's alone.
    await button(driver, '▶ Démarrer').click();
    for (const label of ['Toujours jouer le 0', 'Jouer la répétition']) {
      const box = await checkbox(driver, label);
      if (await box.isSelected()) await box.click();
    }
    await button(driver, 'Valider & démarrer').click();
    await setLossLimit(driver, 'Pause auto après pertes', 15);

    await openLossPanel(driver);
    assert.equal(await (await checkbox(driver, OPTION)).isSelected(), false, 'the option is on by default');
    await (await checkbox(driver, OPTION)).click();
    await (await levelSelect(driver)).findElement(By.css('option[value="99"]')).click();
    await driver.wait(async () => (await savedLevel(driver)) === 99, PATIENCE_MS, 'the level never reached the saved game');
    assert.deepEqual(await checkScreen(driver, 'loss-management-edge'), []);
    await closeDialog(driver);

    await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Sniper"]')).click();
    await driver.wait(until.elementLocated(byTestId('sniper-card')), PATIENCE_MS);
    const balance = await textOf(driver, 'balance');
    for (const n of [5, 17, 22, 9, 31, 14, 2, 28, 35, 0, 11, 26]) {
      const before = await historyLength(driver);
      await driver.findElement(By.css(`.table [data-number="${n}"]`)).click();
      await driver.wait(async () => (await historyLength(driver)) === before + 1, PATIENCE_MS, `${n} never reached the history`);
    }
    assert.match(
      await textOf(driver, 'sniper-edge'),
      /^🎯 Aucun numéro visé n'a un avantage probable à 99 % \(le meilleur, \d+, à \d+ %\) : observation sans mise$/,
    );
    assert.equal(await staked(driver), 0);
    assert.equal(await textOf(driver, 'stake'), '0,00');
    assert.equal(await textOf(driver, 'balance'), balance);
    await saveScreenshots(driver, [['sniper-edge', SCROLL_MAIN_TO_END]]);
  });

  await withApp({ dataHome }, async ({ driver }) => {
    await driver.wait(until.elementLocated(byTestId('main-screen')), PATIENCE_MS);
    await driver.wait(async () => (await historyLength(driver)) === 12, PATIENCE_MS);
    await openLossPanel(driver);
    assert.equal(await (await checkbox(driver, OPTION)).isSelected(), true, 'the option was lost in the restart');
    assert.equal(await (await levelSelect(driver)).getAttribute('value'), '99');
  });
});
