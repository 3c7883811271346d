// The spin log in the real window: a 2,000-number file opened through GTK's open dialog into a new table,
// "Analyse" on the table's whole log (the bias test and the walk-forward, whose 250-number windows the game's
// history never holds), the log exported through the save dialog and compared with the file, and a switch of
// tables and back, each showing its own numbers. Screenshots of the tables and the import go to build/screens/.
// Then a new game started at a new table from "Démarrer", and each table's SNIPER memory and dealer kept
// through switches, read in the page's storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, until, withApp, xInput, xWindows, PATIENCE_MS } from './harness.mjs';
import { saveScreenshots } from './layout.mjs';
import { button, byTestId, cell, clickInView, closeGameSummary, signUp, textOf, waitFor } from './main-screen.mjs';

/** 2,000 numbers from a small seeded generator, oldest first. */
const NUMBERS = (() => {
  let x = 20260101;
  return Array.from({ length: 2000 }, () => {
    x = (x * 1103515245 + 12345) % 2 ** 31;
    return (x >> 8) % 37;
  });
})();
const LEVELS = ['BIAIS FORT', 'BIAIS MODERE', 'BIAIS FAIBLE', 'PAS DE BIAIS'];
const digits = (text) => (text ?? '').replace(/\D/g, '');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// Read in one script: the strip is drawn anew while a table's numbers come in.
const strip = (driver) =>
  driver.executeScript('return [...document.querySelectorAll(\'[data-testid="history"] .ball\')].map((ball) => ball.innerText.trim())');

/** Waits for GTK's dialog of that title, then lets `answer` drive it until `done` says it has closed. */
async function answerDialog(driver, title, answer, done) {
  await driver.wait(async () => xWindows().some((w) => w.title === title), PATIENCE_MS, `no dialog « ${title} »`);
  await pause(500);
  answer();
  return driver.wait(done, PATIENCE_MS, `the dialog « ${title} » was not answered`);
}

test('a file of 2,000 numbers into a new table: the analyses on its log, the log exported, tables switched', async () => {
  const home = mkdtempSync(join(tmpdir(), 'ravoline-log-'));
  const file = join(home, 'releve.txt');
  writeFileSync(file, NUMBERS.join('\n') + '\n');

  await withApp({ env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config') } }, async ({ driver }) => {
    const click = async (locator) => clickInView(driver, await driver.wait(until.elementLocated(locator), PATIENCE_MS));
    await signUp(driver, 'journal@example.org');
    await waitFor(driver, 'table-button');
    assert.equal((await textOf(driver, 'table-button')).trim(), '🎰 Table');
    for (const n of [5, 20]) await cell(driver, n).click();

    // A new table, named by the player.
    await click(byTestId('table-button'));
    await driver.findElement(By.css('input[aria-label="Nom de la nouvelle table"]')).sendKeys('Salle 2');
    await button(driver, 'Créer').click();
    await driver.wait(async () => (await textOf(driver, 'table-button'))?.includes('Salle 2'), PATIENCE_MS, 'the header shows no new table');
    assert.deepEqual(await strip(driver), []);

    // Its history, from a file: the open dialog's location typed as a player types it.
    await button(driver, '📥 Importer un historique').click();
    await waitFor(driver, 'import-dialog');
    await saveScreenshots(driver, [['import-empty', null]]);
    await button(driver, '📂 Ouvrir un fichier…').click();
    await answerDialog(
      driver,
      'Importer un historique',
      () => {
        xInput('type', file);
        xInput('key', 'Return');
      },
      async () => (await driver.findElements(byTestId('import-summary'))).length > 0,
    );
    assert.equal(digits(await textOf(driver, 'import-summary')), '2000');
    assert.equal((await driver.findElements(byTestId('import-errors'))).length, 0);
    await saveScreenshots(driver, [['import-read', null]]);
    await click(byTestId('import-confirm'));
    await driver.wait(async () => (await textOf(driver, 'log-notice'))?.includes('importés'), PATIENCE_MS, 'no import notice');
    assert.match(await textOf(driver, 'log-notice'), /^2000 numéros importés dans « Salle 2 »/);
    const newest = [...NUMBERS].reverse().map(String);
    assert.deepEqual(await strip(driver), newest.slice(0, 50));

    // "Analyse" on the whole log: 2,000 numbers for the bias test, and windows for the walk-forward.
    await driver.findElement(By.css('header button[aria-label="Analyse"]')).click();
    await waitFor(driver, 'analysis-panel');
    const span = await driver.findElement(byTestId('analysis-span'));
    await span.findElement(By.css('option[value="all"]')).click();
    await driver.wait(async () => digits(await textOf(driver, 'span-count')) === '2000', PATIENCE_MS, 'the span was not read');
    await driver.wait(async () => LEVELS.includes((await textOf(driver, 'bias-level'))?.trim()), PATIENCE_MS, 'no bias level');
    await clickInView(driver, await driver.findElement(By.css('[role="switch"][aria-label="Backtester HP (Natif)"]')));
    await waitFor(driver, 'backtester');
    await clickInView(driver, await button(driver, 'Valider Strategie (Walk-Forward)'));
    await waitFor(driver, 'walk-forward-result', PATIENCE_MS);
    assert.ok(Number(await textOf(driver, 'walk-forward-windows')) > 0, 'the walk-forward ran no window');
    assert.equal((await driver.findElements(byTestId('analysis-message'))).length, 0, await textOf(driver, 'analysis-message'));
    await driver.findElement(By.css('[role="dialog"][aria-label="Analyse"] button[aria-label="Fermer"]')).click();
    await driver.wait(async () => (await driver.findElements(byTestId('analysis-panel'))).length === 0, PATIENCE_MS);

    // The log, exported through the save dialog, holds the file's numbers in its order.
    await click(byTestId('table-button'));
    await button(driver, '📤 Exporter le journal (CSV)').click();
    await answerDialog(
      driver,
      "Enregistrer l'export",
      () => xInput('key', 'Return'),
      async () => (await driver.findElements(byTestId('log-export-notice'))).length > 0,
    );
    const [exported] = readdirSync(home).filter((f) => f.startsWith('ravoline_journal_salle-2_'));
    assert.ok(exported, 'no exported log');
    assert.equal(await textOf(driver, 'log-export-notice'), `Journal exporté : ${join(home, exported)}`);
    const csv = readFileSync(join(home, exported), 'utf8');
    assert.ok(csv.startsWith('\uFEFFHeure,Table,Partie,Numéro,Misé\n'));
    const rows = csv.slice(1).trim().split('\n').slice(1).map((row) => row.split(','));
    assert.deepEqual(rows.map((row) => Number(row[3])), NUMBERS);
    assert.ok(rows.every((row) => row[1] === 'Salle 2' && row[2] === 'import' && row[4] === 'non'));
    await saveScreenshots(driver, [['tables-panel', null]]);

    // Switching tables: each shows its own numbers.
    await driver.findElement(By.xpath('//*[@data-testid="tables"]//button[.//span[normalize-space()="Table"]]')).click();
    await driver.wait(async () => (await strip(driver)).join() === '20,5', PATIENCE_MS, 'the first table does not show its numbers');
    await driver.findElement(By.xpath('//*[@data-testid="tables"]//button[.//span[normalize-space()="Salle 2"]]')).click();
    await driver.wait(async () => (await strip(driver))[0] === newest[0], PATIENCE_MS, 'the new table does not show its numbers');
    assert.deepEqual(await strip(driver), newest.slice(0, 50));
  });
});

test('a new game at a new table from the start dialog; each table keeps its SNIPER memory and its dealer', async () => {
  const home = mkdtempSync(join(tmpdir(), 'ravoline-memory-'));
  await withApp({ env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config') } }, async ({ driver }) => {
    const stored = (key) => driver.executeScript('return localStorage.getItem(arguments[0])', key);
    const play = async (numbers) => {
      for (const n of numbers) await cell(driver, n).click();
    };
    const switchTo = async (name) => {
      await clickInView(driver, await driver.findElement(byTestId('table-button')));
      await driver.findElement(By.xpath(`//*[@data-testid="tables"]//button[.//span[normalize-space()="${name}"]]`)).click();
      await driver.wait(async () => (await textOf(driver, 'table-button'))?.includes(name), 5000, `not at « ${name} »`);
      await driver.findElement(By.css('[role="dialog"] [aria-label="Fermer"]')).click();
    };
    await signUp(driver, 'tables@example.org');
    await waitFor(driver, 'table-button');
    // SNIPER plays by itself from the third number, counting which number followed which.
    await play([7, 28, 12, 35, 3, 26, 0, 32, 15, 19]);

    // "Démarrer": the table played at comes chosen; a new one is named there.
    await button(driver, '▶ Démarrer').click();
    const select = await driver.findElement(By.css('[data-field="table"]'));
    assert.equal(await driver.executeScript('return arguments[0].selectedOptions[0].textContent', select), 'Table');
    await select.findElement(By.css('option[value=""]')).click();
    await driver.findElement(By.css('[data-field="tableName"]')).sendKeys('Salle 3');
    const capital = await driver.findElement(By.css('[data-field="capital"]'));
    await capital.clear();
    await capital.sendKeys('420');
    await button(driver, 'Valider & démarrer').click();
    await driver.wait(async () => (await textOf(driver, 'table-button'))?.includes('Salle 3'), 5000, 'the game did not start at the new table');
    // The game SNIPER staked in ended: its summary is shown, and closed.
    await closeGameSummary(driver);
    assert.equal((await driver.findElements(By.css('[role="dialog"]'))).length, 0);
    assert.equal(await textOf(driver, 'balance'), '420,00');
    assert.deepEqual(await strip(driver), []);

    // Leaving the first table wrote its memory and its dealer; the new table's is its own.
    const memoryA = await stored('sniperV4');
    const dealerA = await stored('rv_dealer');
    assert.ok(Object.keys(JSON.parse(memoryA).followPatterns).length > 0, 'the first table left no SNIPER memory');
    assert.ok(JSON.parse(dealerA).throwDistances.length > 0, 'the first table left no dealer');
    const salle3 = await stored('rv_sniper_table');
    assert.ok(salle3, 'the live memory is not the new table\'s');
    await play([1, 33, 20, 16, 14, 24, 31, 9, 22, 18]);

    const balance = await textOf(driver, 'balance');
    await switchTo('Table');
    const memoryB = await stored(`sniperV4:${salle3}`);
    const dealerB = await stored(`rv_dealer:${salle3}`);
    assert.notEqual(memoryB, memoryA);
    assert.equal(await stored('rv_sniper_table'), null);
    // Back and forth with nothing played: each table's memory comes back as it was, and is written again unchanged.
    await switchTo('Salle 3');
    assert.equal(await stored('sniperV4'), memoryA);
    assert.equal(await stored('rv_dealer'), dealerA);
    await switchTo('Table');
    assert.equal(await stored(`sniperV4:${salle3}`), memoryB);
    assert.equal(await stored(`rv_dealer:${salle3}`), dealerB);
    assert.equal(await textOf(driver, 'balance'), balance);
  });
});
