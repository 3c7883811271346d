// The evidence behind "hot" in the real window: 300 numbers of a fair wheel pasted into the table's log, and
// "Analyse" on the whole log names no number as standing out; 300 numbers with pocket 17 at three times its
// share, pasted into a second table, and the panel names 17 with a corrected p below 0.05. Both lists come from
// a small seeded generator; the evidence is the native command's, on the real bridge. The panel's bias block
// is checked for layout at both sizes (screenshots in build/screens/).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, withApp, PATIENCE_MS } from './harness.mjs';
import { checkScreen, saveScreenshots } from './layout.mjs';
import { button, byTestId, clickInView, signUp, textOf, waitFor } from './main-screen.mjs';

const generator = (seed) => {
  let x = seed;
  return () => {
    x = (x * 1103515245 + 12345) % 2 ** 31;
    return x >> 8;
  };
};
/** 300 spins of a fair wheel, oldest first. */
const FAIR = (() => {
  const next = generator(20261217);
  return Array.from({ length: 300 }, () => next() % 37);
})();
/** 300 spins where 17 comes up three times as often as each other number (3 in 39). */
const HOT_POCKET = 17;
const BIASED = (() => {
  const next = generator(20261218);
  const others = [...Array(37).keys()].filter((n) => n !== HOT_POCKET);
  return Array.from({ length: 300 }, () => {
    const draw = next() % 39;
    return draw < 3 ? HOT_POCKET : others[draw - 3];
  });
})();

const digits = (text) => (text ?? '').replace(/\D/g, '');
/** "< 0,001" or "0,012" as a number (the bound for the first). */
const pValue = (text) => Number(text.replace('<', '').trim().replace(',', '.'));

/** From the open tables panel: pastes the numbers into the import dialog and imports them into the table played at. */
async function importNumbers(driver, numbers, table) {
  await button(driver, '📥 Importer un historique').click();
  await waitFor(driver, 'import-dialog');
  const area = await driver.findElement(By.css('textarea[aria-label="Numéros à importer"]'));
  // As a paste: the whole text at once.
  await driver.executeScript(
    "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input', { bubbles: true }))",
    area,
    numbers.join(', '),
  );
  await button(driver, 'Lire le texte').click();
  await driver.wait(async () => digits(await textOf(driver, 'import-summary')) === String(numbers.length), PATIENCE_MS, 'the text was not read');
  await clickInView(driver, await driver.findElement(byTestId('import-confirm')));
  const notice = `${numbers.length} numéros importés dans « ${table} »`;
  await driver.wait(async () => (await textOf(driver, 'log-notice'))?.startsWith(notice), PATIENCE_MS, 'no import notice');
}

/** "Analyse" on the table's whole log, once its evidence for `count` spins is shown; answers the panel's evidence rows. */
async function analyseWholeLog(driver, count) {
  await driver.findElement(By.css('header button[aria-label="Analyse"]')).click();
  await waitFor(driver, 'analysis-panel');
  await (await driver.findElement(byTestId('analysis-span'))).findElement(By.css('option[value="all"]')).click();
  await driver.wait(async () => digits(await textOf(driver, 'span-count')) === String(count), PATIENCE_MS, 'the span was not read');
  await driver.wait(async () => (await textOf(driver, 'bias-evidence'))?.includes(`${count} spins`), PATIENCE_MS, 'no evidence');
  return driver.executeScript(`return [...document.querySelectorAll('[data-testid="evidence-number"]')].map((row) => ({
    cells: [...row.cells].map((cell) => cell.innerText.trim()),
    significant: row.classList.contains('significant'),
  }))`);
}

/** The page script that scrolls the panel's body to the bias block. */
const SCROLL_TO_BIAS = `document.querySelector('[data-testid="bias-indicator"]').scrollIntoView({ block: 'start' })`;

async function closePanel(driver) {
  await driver.findElement(By.css('[role="dialog"][aria-label="Analyse"] button[aria-label="Fermer"]')).click();
  await driver.wait(async () => (await driver.findElements(byTestId('analysis-panel'))).length === 0, PATIENCE_MS);
}

test('300 fair spins: no number stands out; 300 with one pocket at three times its share: that pocket is named', async () => {
  await withApp(async ({ driver }) => {
    await signUp(driver, 'preuves@example.org');
    await waitFor(driver, 'table-button');

    await clickInView(driver, await driver.findElement(byTestId('table-button')));
    await importNumbers(driver, FAIR, 'Table');
    const fair = await analyseWholeLog(driver, 300);
    assert.match(await textOf(driver, 'evidence-numbers-sentence'), /^Aucun numéro ne se distingue du hasard : p corrigé \d,\d\d$/);
    assert.equal(fair.length, 3);
    assert.ok(fair.every((row) => !row.significant && pValue(row.cells[2]) >= 0.05), JSON.stringify(fair));
    // A number the chi-square's own cut calls hot is labelled with its corrected p, never as significant.
    if ((await driver.findElements(byTestId('bias-hot-label'))).length > 0) {
      assert.match(await textOf(driver, 'bias-hot-label'), /non significatif$/);
    }
    assert.match(await textOf(driver, 'bias-sector'), /^Secteurs : .* \(Kuiper p [=<] [01],\d+\)$/);
    assert.deepEqual(await checkScreen(driver, 'analysis-evidence-fair'), []);
    await saveScreenshots(driver, [['analysis-bias-fair', SCROLL_TO_BIAS]]);
    await closePanel(driver);

    // A second table for the biased wheel.
    await clickInView(driver, await driver.findElement(byTestId('table-button')));
    await driver.findElement(By.css('input[aria-label="Nom de la nouvelle table"]')).sendKeys('Roue biaisée');
    await button(driver, 'Créer').click();
    await driver.wait(async () => (await textOf(driver, 'table-button'))?.includes('Roue biaisée'), PATIENCE_MS, 'no new table');
    await importNumbers(driver, BIASED, 'Roue biaisée');
    const biased = await analyseWholeLog(driver, 300);
    const [leader] = biased;
    assert.equal(leader.cells[0], String(HOT_POCKET), JSON.stringify(biased));
    assert.ok(leader.significant && pValue(leader.cells[2]) < 0.05, JSON.stringify(leader));
    assert.ok(biased.slice(1).every((row) => !row.significant), JSON.stringify(biased));
    assert.equal((await driver.findElements(byTestId('evidence-numbers-sentence'))).length, 0);
    assert.match(await textOf(driver, 'evidence-confirm'), /^Au taux actuel du 17, /);
    assert.deepEqual(await checkScreen(driver, 'analysis-evidence-biased'), []);
    await saveScreenshots(driver, [['analysis-bias-biased', SCROLL_TO_BIAS]]);
    await closePanel(driver);
  });
});
