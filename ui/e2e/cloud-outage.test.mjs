// A cloud outage for a whole 200-spin game in the real window: the embedded cloud fails every call,
// the window is closed and reopened halfway, then the cloud recovers. Every profit entry of the game
// reaches pnl_entries exactly once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, newDataHome, withApp, timeUntilExit, xInput, PATIENCE_MS } from './harness.mjs';
import { cloudHook, newAccount, startDouzaineOrGame, waitFor } from './main-screen.mjs';

// Spins `numbers` through the table's own click handlers, one frame apart; answers the tour shown.
function spin(driver, numbers) {
  return driver.executeAsyncScript(
    `const [numbers, done] = arguments;
     (async () => {
       for (const n of numbers) {
         document.querySelector('.table [data-number="' + n + '"]').click();
         await new Promise((r) => requestAnimationFrame(r));
       }
     })().then(() => done(document.querySelector('[data-testid="tour"]').textContent));`,
    numbers,
  );
}

// Douzaine Or covers 0 to 12: 5 wins and 20 loses, so every spin is a profit entry of its own.
const game = Array.from({ length: 200 }, (_, i) => (i % 3 === 0 ? 5 : 20));


const entryIds = async (driver, uid) => (await cloudHook(driver, 'listDocIds', `users/${uid}/pnl_entries`)).value;

test('200 spins through a cloud outage and a restart: each profit entry reaches pnl_entries once', async () => {
  const dataHome = newDataHome();
  let uid;
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    uid = await newAccount(driver, 'panne@example.org');
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');
    await startDouzaineOrGame(driver, 100000);

    await cloudHook(driver, 'setFailure', 'network');
    assert.equal(await spin(driver, game.slice(0, 100)), '#100');
    await new Promise((r) => setTimeout(r, 1500)); // a flush is failing its attempts as the window closes
    const pid = app.pid();
    xInput('close', 'Ravoline');
    await timeUntilExit(pid, PATIENCE_MS);
    await app.quit().catch(() => {}); // the window is gone with its session
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'main-screen');
    await cloudHook(driver, 'setFailure', 'network');
    assert.equal(await spin(driver, game.slice(100)), '#200');
    await new Promise((r) => setTimeout(r, 1500));
    assert.deepEqual(await entryIds(driver, uid), []); // nothing got through the outage

    await cloudHook(driver, 'setFailure', null);
    // Leaving the main screen flushes what is queued and kept.
    await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
    let ids = [];
    await driver
      .wait(async () => (ids = await entryIds(driver, uid)).length >= 200, PATIENCE_MS)
      .catch(() => assert.fail(`${ids.length} of the 200 profit entries reached pnl_entries`));
    await new Promise((r) => setTimeout(r, 1000));
    ids = await entryIds(driver, uid);
    assert.equal(ids.length, 200);
    assert.equal(new Set(ids).size, 200);
  });
});
