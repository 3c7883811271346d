// SNIPER in the real window: a new game, twelve numbers on the table in automatic mode. SNIPER comes on by
// itself at the third number, the card shows its mode, confidence and session figure, the covered numbers
// of the table are its targets, and its memory and mode are still there after a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, newDataHome, withApp, until, PATIENCE_MS } from './harness.mjs';
import { SCROLL_MAIN_TO_END, saveScreenshots } from './layout.mjs';
import { button, byTestId, setLossLimit, signUp } from './main-screen.mjs';

const checkbox = (driver, label) => driver.findElement(By.xpath(`//label[contains(., "${label}")]/input`));
const text = async (driver, id) => (await driver.findElement(byTestId(id))).getText();
const sorted = (list) => [...list].sort((a, b) => a - b);

const historyLength = (driver) => driver.executeScript('return document.querySelectorAll(\'[data-testid="history"] .ball\').length');
const covered = async (driver) =>
  sorted(await driver.executeScript(`return [...document.querySelectorAll('.table [data-number].covered')].map((c) => Number(c.dataset.number))`));
const targets = async (driver) =>
  sorted(await driver.executeScript(`return [...document.querySelectorAll('[data-testid="sniper-numbers"] .num')].map((n) => Number(n.textContent))`));
const sniperOn = async (driver) =>
  (await driver.findElement(By.css('[data-testid="sniper-card"] [role="switch"][aria-label="SNIPER"]')).getAttribute('aria-checked')) === 'true';
const memory = (driver) => driver.executeScript('return window.localStorage.getItem("sniperV4")');

async function enter(driver, n) {
  const before = await historyLength(driver);
  await driver.findElement(By.css(`.table [data-number="${n}"]`)).click();
  await driver.wait(async () => (await historyLength(driver)) === before + 1, PATIENCE_MS, `${n} never reached the history`);
}


test('twelve numbers in automatic mode: SNIPER targets from the third, its card, its memory after a restart', async () => {
  const dataHome = newDataHome();
  let saved;
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await signUp(driver, 'tireur@example.org', 'roulette-36');

    // A new game without the zero and repetition extras: the covered numbers are SNIPER's alone.
    await button(driver, '▶ Démarrer').click();
    for (const label of ['Toujours jouer le 0', 'Jouer la répétition']) {
      const box = await checkbox(driver, label);
      if (await box.isSelected()) await box.click();
    }
    await button(driver, 'Valider & démarrer').click();
    // Nine misses in a row are what this game plays: the automatic pause waits as long as it can.
    await setLossLimit(driver, 'Pause auto après pertes', 15);
    await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Sniper"]')).click();
    await driver.wait(until.elementLocated(byTestId('sniper-card')), PATIENCE_MS, 'no SNIPER card on the Sniper tab');
    assert.equal(await text(driver, 'sniper-auto'), 'AUTO-BET');

    await enter(driver, 5);
    await enter(driver, 17);
    assert.equal(await sniperOn(driver), false);
    assert.deepEqual(await covered(driver), []);
    await enter(driver, 22);
    assert.equal(await sniperOn(driver), true);

    // Nine more numbers, each one SNIPER did not cover: nine misses judged, no win to lock.
    for (let spin = 4; spin <= 12; spin++) {
      const shown = await targets(driver);
      assert.ok(shown.length >= 3, `spin ${spin}: ${shown}`);
      assert.deepEqual(await covered(driver), shown);
      const last = Number(await driver.findElement(By.css('[data-testid="history"] .ball')).getText());
      const n = [...Array(37).keys()].find((k) => !shown.includes(k) && k !== last);
      await enter(driver, n);
    }
    assert.equal(await sniperOn(driver), true);
    assert.deepEqual(await covered(driver), await targets(driver));
    assert.match(await text(driver, 'sniper-mode'), /^[A-Z]+$/);
    assert.match(await text(driver, 'sniper-confidence'), /^\d{1,3}%$/);
    assert.equal(await text(driver, 'sniper-session'), 'Session: -9');
    assert.equal(await text(driver, 'sniper-streak'), '✗9');

    saved = await memory(driver);
    assert.notEqual(saved, null);
    const stored = JSON.parse(saved);
    assert.deepEqual(Object.keys(stored), ['modeWeights', 'followPatterns', 'dealerProfiles', 'successByMode', 'totalByMode']);
    // Written at the tenth number: the runs from the third to the ninth counted their followers.
    assert.equal(Object.values(stored.followPatterns).reduce((sum, next) => sum + Object.values(next).reduce((a, b) => a + b, 0), 0), 8);

    await saveScreenshots(driver, [['sniper', SCROLL_MAIN_TO_END]]);

    // The FIXE mode is kept in the saved game, even when the window closes before the cloud save's 3 s delay:
    // the local copy then knows that it holds a change the cloud copy lacks, and the restart takes it.
    await button(driver, 'FIXE').click();
    assert.equal(await button(driver, 'FIXE').getAttribute('aria-pressed'), 'true');
    await driver.wait(
      () =>
        driver.executeScript(
          'return window.localStorage.getItem("quintar_state_unsynced") !== null && JSON.parse(window.localStorage.getItem("quintar_state")).sniperMode === "fixe"',
        ),
      PATIENCE_MS,
      'FIXE never reached the local copy',
    );
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await driver.wait(until.elementLocated(byTestId('main-screen')), PATIENCE_MS);
    await driver.wait(async () => (await historyLength(driver)) === 12, PATIENCE_MS);
    assert.equal(await memory(driver), saved);
    await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Sniper"]')).click();
    await driver.wait(async () => (await button(driver, 'FIXE').getAttribute('aria-pressed')) === 'true', PATIENCE_MS, 'FIXE not kept after the restart');
    assert.equal(await button(driver, 'AUTO').getAttribute('aria-pressed'), 'false');
  });
});
