// Ravoline AI and Suiveuse Pro in the real window: twelve numbers on the table, "Lancer IA" with 13 then 17
// numbers covered on the table, a number tracked with "+💤" whose chips grow, and the list back after a
// restart. Screenshots of both tabs go to build/screens/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, newDataHome, withApp, PATIENCE_MS } from './harness.mjs';
import { SCROLL_MAIN_TO_END, saveScreenshots } from './layout.mjs';
import { button, byTestId, signUp, sniperManual, textOf, waitFor } from './main-screen.mjs';

const TWELVE = [4, 19, 33, 7, 12, 26, 15, 32, 21, 9, 28, 17];

const tab = (driver, name) => driver.findElement(By.xpath(`//button[@role="tab" and normalize-space()="${name}"]`));
const text = async (driver, id) => (await textOf(driver, id))?.trim();
const texts = (driver, selector) =>
  driver.executeScript('return [...document.querySelectorAll(arguments[0])].map((el) => el.innerText.trim())', selector);
const historyLength = (driver) => driver.executeScript('return document.querySelectorAll(\'[data-testid="history"] .ball\').length');
const sorted = (list) => [...list].map(Number).sort((a, b) => a - b);

async function enter(driver, numbers) {
  for (const n of numbers) {
    const before = await historyLength(driver);
    await driver.findElement(By.css(`.table [data-number="${n}"]`)).click();
    await driver.wait(async () => (await historyLength(driver)) === Math.min(before + 1, 50), PATIENCE_MS);
  }
}

async function badges(driver, count) {
  await driver.wait(async () => (await texts(driver, '[data-testid="ai-numbers"] .num')).length === count, PATIENCE_MS, `never ${count} badges`);
  return sorted(await texts(driver, '[data-testid="ai-numbers"] .num'));
}

const covered = async (driver) =>
  sorted(await driver.executeScript(`return [...document.querySelectorAll('.table [data-number].covered')].map((c) => c.dataset.number)`));
const trackedChips = (driver) => texts(driver, '[data-testid="tracked-numbers"] [data-tracked]');


test('"Lancer IA" covers 13 then 17 numbers; a number tracked with "+💤" keeps its chips after a restart', async () => {
  const dataHome = newDataHome();
  let tracked;
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await signUp(driver, 'ia@example.org');
    await sniperManual(driver);

    await enter(driver, TWELVE);
    await tab(driver, 'IA').click();
    assert.equal(await text(driver, 'ai-count'), '13');
    await button(driver, 'Lancer IA').click();
    const thirteen = await badges(driver, 13);
    // The AI's numbers with 0 and the last number, all staked on the table.
    assert.ok(thirteen.includes(0) && thirteen.includes(17));
    assert.deepEqual(await covered(driver), thirteen);
    // The page is built without the emoji presentation selector (U+FE0F): its own font draws them as emoji.
    assert.match(await text(driver, 'ai-quality'), /^⚖\uFE0F?BAL · (🔥 FORT|✓ OK|⚠\uFE0F? Faible)$/u);
    await saveScreenshots(driver, [['main-ia', SCROLL_MAIN_TO_END]]);

    await driver.findElement(byTestId('ai-count')).click();
    await driver.wait(async () => (await text(driver, 'ai-count')) === '17', PATIENCE_MS);
    await button(driver, 'Lancer IA').click();
    assert.deepEqual(await covered(driver), await badges(driver, 17));

    await tab(driver, 'Suiveuse').click();
    const add = await text(driver, 'suiveuse-add');
    tracked = Number(add.replace('+💤', ''));
    assert.ok(Number.isInteger(tracked) && !TWELVE.includes(tracked), `candidate ${add}`);
    await driver.findElement(byTestId('suiveuse-add')).click();
    await driver.wait(async () => (await trackedChips(driver)).join() === String(tracked), PATIENCE_MS);
    assert.equal(await text(driver, 'suiveuse-count'), '1 n°');

    // One more chip every 3 tours: three numbers later the tracked one has 2, and the three joined the list.
    await driver.findElement(By.xpath('//label[contains(., "+1 jeton après")]/select/option[normalize-space()="3 tours"]')).click();
    await driver.findElement(By.css('[role="switch"][aria-label="Suiveuse Pro"]')).click();
    const later = TWELVE.slice(0, 3);
    await enter(driver, later);
    await driver.wait(async () => (await trackedChips(driver)).length === 4, PATIENCE_MS);
    assert.deepEqual(await trackedChips(driver), [`${tracked}x2`, ...later.map(String)]);
    await saveScreenshots(driver, [['main-suiveuse', SCROLL_MAIN_TO_END]]);
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'main-screen');
    await tab(driver, 'Suiveuse').click();
    await driver.wait(async () => (await trackedChips(driver)).length === 4, PATIENCE_MS);
    assert.deepEqual(await trackedChips(driver), [`${tracked}x2`, ...TWELVE.slice(0, 3).map(String)]);
    assert.equal(await text(driver, 'suiveuse-count'), '4 n°');
  });
});
