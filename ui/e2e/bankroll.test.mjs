// The money of a first game in the real window: a refused capital is said beside its field; 100 € at 1 € on
// "Douzaine Or", then a losing run that the stop loss holds; the statistics tab shows the losing game, and
// the CSV export tells each spin as it was played.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, withApp, until, xInput, PATIENCE_MS } from './harness.mjs';
import { button, cell, clickInView, historyStrip, methodCard, signUp, text, textOf } from './main-screen.mjs';

const refusal = (driver, field) => textOf(driver, `refusal-${field}`);

async function typeField(driver, field, value) {
  const input = await driver.findElement(By.css(`[data-field="${field}"]`));
  await input.clear();
  await input.sendKeys(value);
}

const euros = (shown) => Number(shown.replace(/\s/g, '').replace(',', '.'));

test('a refused capital, then 100 € at 1 € on "Douzaine Or" lost down to a stop loss of −50: the stop holds, the statistics and the CSV tell it', async () => {
  const home = mkdtempSync(join(tmpdir(), 'ravoline-home-'));
  await withApp({ env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config') } }, async (app) => {
    const { driver } = app;
    await signUp(driver, 'bankroll@example.org');

    await button(driver, '▶ Démarrer').click();
    await typeField(driver, 'capital', 'abc');
    assert.equal(await refusal(driver, 'capital'), 'Montant invalide : un nombre à deux décimales au plus (par exemple 100 ou 12,50).');
    await button(driver, 'Valider & démarrer').click();
    // Nothing started: the dialog stays, with the message beside the field.
    assert.equal((await driver.findElements(By.css('[role="dialog"][aria-label="Démarrer une partie"]'))).length, 1);
    await typeField(driver, 'capital', '100');
    assert.equal(await refusal(driver, 'capital'), null);
    // The limits that can pause or shrink play, with the values the game starts with.
    const valueOf = async (field) => (await driver.findElement(By.css(`[data-field="${field}"]`))).getAttribute('value');
    assert.deepEqual(await Promise.all(['totalStakeLimit', 'sessionLossMax'].map(valueOf)), ['15', '-100']);
    // A stop loss of −50, which "Perte session max" follows.
    await typeField(driver, 'stopLoss', '-50');
    assert.equal(await valueOf('sessionLossMax'), '-50');
    // The losing run is to reach the stop loss, not the automatic pause.
    await typeField(driver, 'autoPauseAfterLosses', '15');
    await clickInView(driver, await driver.findElement(By.css('[data-chip="3"]')));
    await button(driver, 'Valider & démarrer').click();
    await driver.wait(async () => (await text(driver, 'balance')) === '100,00', PATIENCE_MS);

    const card = await methodCard(driver, 'Douzaine Or');
    await card.findElement(By.css('[role="switch"]')).click();
    // The README's first game: 20 loses the 13 €, 5 wins at level 2 with one chip a number.
    await clickInView(driver, await cell(driver, 20));
    await driver.wait(async () => (await text(driver, 'balance')) === '87,00', PATIENCE_MS);
    await clickInView(driver, await cell(driver, 5));
    await driver.wait(async () => (await text(driver, 'balance')) === '109,00', PATIENCE_MS);

    // Then numbers off the dozen until the stop loss holds play.
    const losing = [25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36];
    const entered = [5, 20];
    for (const n of losing) {
      const before = await text(driver, 'balance');
      await clickInView(driver, await cell(driver, n));
      entered.unshift(n);
      await driver.wait(async () => (await historyStrip(driver)).length === Math.min(entered.length, 50), PATIENCE_MS);
      const balance = euros(await text(driver, 'balance'));
      assert.ok(balance >= 0, `balance ${balance} after ${n}`);
      assert.ok(euros(await text(driver, 'pl')) >= -50, `result below the stop loss after ${n}`);
      if ((await textOf(driver, 'limit-notice')) !== null) break;
      assert.notEqual(await text(driver, 'balance'), before, `${n} moved no money before any stop`);
    }
    const notice = await textOf(driver, 'limit-notice');
    assert.match(notice ?? '', /^Stop loss/);
    const finalResult = await text(driver, 'pl');
    assert.ok(euros(finalResult) < 0 && euros(finalResult) >= -50, finalResult);

    // The export: one row a spin, newest first, its stake and the balance after it.
    await driver.findElement(By.css('[title="Outils"]')).click();
    await driver.findElement(By.css('[title="Export CSV"]')).click();
    const name = `ravoline_export_${new Date().toISOString().slice(0, 10)}.csv`;
    await driver.wait(async () => {
      xInput('key', 'Return');
      await new Promise((r) => setTimeout(r, 500));
      return (await driver.findElements(By.css('[data-testid="export-notice"] span'))).length > 0;
    }, PATIENCE_MS, 'the export was not confirmed on screen');
    const csv = readFileSync(join(home, name), 'utf8');
    assert.ok(csv.startsWith('\uFEFFSpin,Numéro,Couleur,Numéros misés,Mise totale (€),Résultat,Solde (€)\n'));
    const rows = csv.trim().split('\n').slice(1).map((line) => line.split(/,(?=(?:[^"]*"[^"]*")*[^"]*$)/).map((f) => f.replace(/^"|"$/g, '')));
    assert.deepEqual(rows.map((r) => Number(r[1])), entered);
    assert.deepEqual(rows.at(-1).slice(3), ['0 1 2 3 4 5 6 7 8 9 10 11 12', '13,00', 'PERDU', '87,00']);
    assert.deepEqual(rows.at(-2).slice(5), ['GAGNÉ', '109,00']);
    assert.equal(rows[0][6], await text(driver, 'balance'));
    // Each row's balance is the one before it, less its stake, plus 36 chips on a win.
    for (let i = rows.length - 2; i >= 0; i--) {
      const [, n, , , stake, outcome, balance] = rows[i];
      const won = outcome === 'GAGNÉ' ? euros(stake) / rows[i][3].split(' ').length * 36 : 0;
      const expected = outcome === 'OBSERVÉ' ? euros(rows[i + 1][6]) : euros(rows[i + 1][6]) - euros(stake) + won;
      assert.equal(euros(balance).toFixed(2), expected.toFixed(2), `balance after ${n}`);
    }

    // The statistics tab: the losing game, as it ended.
    await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
    await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Stats"]')).click();
    await driver.wait(async () => (await driver.findElements(By.css('[data-testid="recent-entry"]'))).length === 1, PATIENCE_MS);
    assert.match((await textOf(driver, 'recent-entry')).trim(), new RegExp(`${entered.length} spins\\s+${finalResult.replace('+', '\\+')}€$`));
    assert.deepEqual(await Promise.all(['stats-won', 'stats-lost'].map((id) => textOf(driver, id))), ['0', '1']);
    assert.equal((await textOf(driver, 'day-result')).trim(), `${finalResult}€`);
  });
});
