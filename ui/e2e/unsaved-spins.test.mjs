// Spins that only the local copy holds when the page goes away (the cloud copy follows 3 s later, or not at
// all while the cloud is down) come back whole at the next start, and the cloud's older copy, delivered by
// its listener right after, does not take the game back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, newDataHome, timeUntilExit, withApp, PATIENCE_MS } from './harness.mjs';
import { cell, cloudHook, historyStrip, newAccount, startDouzaineOrGame, text, textOf, waitFor } from './main-screen.mjs';

async function spin(driver, numbers, tourAfter) {
  for (const n of numbers) await cell(driver, n).click();
  await driver.wait(async () => (await textOf(driver, 'tour')) === `#${tourAfter}`, PATIENCE_MS);
}

const cents = (shown) => Math.round(Number(shown.replace(/[\s\u202f]/g, '').replace(',', '.')) * 100);

const cloudState = async (driver, uid) => (await cloudHook(driver, 'readDoc', `users/${uid}/gameData/currentState`)).value.data;

async function waitForCloudSpins(driver, uid, count) {
  await driver.wait(async () => (await cloudState(driver, uid))?.history?.length === count, PATIENCE_MS);
}

/** The game as the screen shows it once the cloud copy holds all of it again (the listener delivered by then). */
async function gameAfterRestart(driver, uid, spins) {
  await waitFor(driver, 'main-screen');
  await driver.wait(async () => (await historyStrip(driver)).length === spins.length, PATIENCE_MS);
  await waitForCloudSpins(driver, uid, spins.length);
  return { history: await historyStrip(driver), balance: await text(driver, 'balance') };
}

const first = [20, 5, 30];
const later = [7, 25, 14, 2, 33];
const shownHistory = [...first, ...later].reverse().map(String);

test('spins played through a cloud outage all come back after a reload; the profit entries add up to the game', async () => {
  await withApp(async ({ driver }) => {
    await waitFor(driver, 'auth-screen');
    const uid = await newAccount(driver, 'panne-courte@example.org');
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');
    await startDouzaineOrGame(driver, 100);
    await spin(driver, first, first.length);
    await waitForCloudSpins(driver, uid, first.length);
    const balanceBefore = await text(driver, 'balance');

    await cloudHook(driver, 'setFailure', 'network');
    await spin(driver, later, first.length + later.length);
    // The spins through the outage moved the money (at these stakes they happen to end back at 100 €).
    const balance = await text(driver, 'balance');
    assert.notEqual(balance, balanceBefore);

    await driver.navigate().refresh(); // the embedded cloud comes back with the page
    assert.deepEqual(await gameAfterRestart(driver, uid, shownHistory), { history: shownHistory, balance });

    // Leaving the main screen flushes the entries kept through the outage.
    await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
    let ids = [];
    await driver
      .wait(async () => (ids = (await cloudHook(driver, 'listDocIds', `users/${uid}/pnl_entries`)).value).length >= 8, PATIENCE_MS)
      .catch(() => assert.fail(`${ids.length} of the 8 profit entries reached pnl_entries`));
    const values = [];
    for (const id of ids) values.push((await cloudHook(driver, 'readDoc', `users/${uid}/pnl_entries/${id}`)).value.data.value);
    assert.equal(ids.length, 8);
    assert.equal(
      values.reduce((sum, value) => sum + Math.round(value * 100), 0),
      cents(balance) - cents('100,00'),
    );
  });
});

test('the app killed right after five spins: at the next start every spin is back', async () => {
  const dataHome = newDataHome();
  let uid;
  let balance;
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    uid = await newAccount(driver, 'arret-brutal@example.org');
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');
    await startDouzaineOrGame(driver, 100);
    await spin(driver, first, first.length);
    await waitForCloudSpins(driver, uid, first.length);

    await spin(driver, later, first.length + later.length);
    balance = await text(driver, 'balance');
    const pid = app.pid();
    process.kill(pid, 'SIGKILL');
    await timeUntilExit(pid, PATIENCE_MS);
    await app.quit().catch(() => {}); // the session's window went with the process
  });

  await withApp({ dataHome }, async ({ driver }) => {
    assert.deepEqual(await gameAfterRestart(driver, uid, shownHistory), { history: shownHistory, balance });
  });
});
