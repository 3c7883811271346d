// Starts on bad values under every key the page stores: each reload reaches a working main screen, its
// figures finite, and a number entered lands in the history. Starts on an embedded-cloud database file
// of random bytes: the player is told it was set aside, and signs up on a fresh one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { newDataHome, startApp, withApp, PATIENCE_MS } from './harness.mjs';
import { checkScreen } from './layout.mjs';
import { cell, historyStrip, newAccount, signUp, text, waitFor } from './main-screen.mjs';

// Each row puts its values under the keys of a fresh account's page storage before a reload.
const huge = 'x'.repeat(1 << 20);
const stored = {
  quintar_last_reset_time: ['1e308', 'Infinity', '9e15', 'soon'],
  quintar_state: ['not json', '[]', '{"history":[99,-1,"x",null],"tour":-3.5,"chipIndex":99}',
    '{"capitalCurrent":-1e308}', '{"martingaleLevel":-5}', '{"methods":[null,{"numbers":"x"}]}', huge],
  quintar_state_owner: ['{}', huge],
  quintar_sessions: ['not json', '[null,5,"x",{"profit":"NaN"}]'],
  quintar_calibration: ['not json', '{"chips":"x","numbers":[null]}'],
  quintar_pending_pnl: ['not json', '[null,{"value":"NaN"},{"uid":5}]', huge],
  rv_daily_gain_pct: ['NaN'],
  rv_daily_loss_pct: ['-1e308'],
};

describe('bad values under every stored key: each reload reaches a working main screen', () => {
  let app;
  let accounts = 0;
  before(async () => {
    app = await startApp();
    await waitFor(app.driver, 'auth-screen');
  });
  after(() => app?.quit());

  for (const [key, values] of Object.entries(stored)) {
    test(key, async (t) => {
      const { driver } = app;
      for (const value of values) {
        const shown = value.length > 40 ? `${value.slice(0, 8)}… (${value.length} chars)` : JSON.stringify(value);
        await t.test(`${key} = ${shown}`, async () => {
          const uid = await newAccount(driver, `joueur${++accounts}@example.org`);
          await driver.executeScript(
            `for (const k of Object.keys(localStorage)) if (/^(quintar_|rv_daily)/.test(k)) localStorage.removeItem(k);
             localStorage.setItem(arguments[0], arguments[1]);
             // A copy parked for the same account is read as well.
             if (arguments[0] === 'quintar_state') localStorage.setItem('quintar_state_of_' + arguments[2], arguments[1]);`,
            key,
            value,
            uid,
          );
          await driver.navigate().refresh();
          await expectWorkingMainScreen(driver);
        });
      }
    });
  }
});

async function expectWorkingMainScreen(driver) {
  await waitFor(driver, 'main-screen');
  const shown = await driver.executeScript('return document.body.innerText');
  assert.doesNotMatch(shown, /NaN|Infinity|Invalid Date|undefined|null €/);
  assert.match(await text(driver, 'balance'), /^-?\d[\d\s\u202f.]*,\d\d$/);
  assert.match(await text(driver, 'level'), /^x[1-9]\d*$/);
  const before = (await historyStrip(driver)).length;
  await (await cell(driver, 17)).click();
  await driver.wait(async () => (await historyStrip(driver)).length === before + 1, PATIENCE_MS);
  assert.equal((await historyStrip(driver))[0], '17');
}

/** Where the web view keeps one of the page's IndexedDB databases: a folder named by the SHA-256 of its name. */
function databaseFolder(dataHome, name) {
  const hash = createHash('sha256').update(name).digest('hex').toUpperCase();
  return join(dataHome, 'ravoline/webview/data/databases/indexeddb/v1/ravoline_app_0', hash);
}

test('a database of random bytes: a message says where it was set aside, a sign-up works, its file stays', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, ({ driver }) => signUp(driver, 'avant@example.org'));
  // Every file of the embedded cloud's database: what the app wrote last may still be in the write-ahead log.
  const folder = databaseFolder(dataHome, 'ravoline-local-cloud');
  const files = readdirSync(folder).map((file) => join(folder, file));
  assert.ok(files.includes(join(folder, 'IndexedDB.sqlite3')), `the database file is in ${folder}`);
  const garbage = files.map((file) => randomBytes(Math.max(statSync(file).size, 4096)));
  files.forEach((file, i) => writeFileSync(file, garbage[i]));

  const fresh = await withApp({ dataHome }, async ({ driver }) => {
    const notice = await (await waitFor(driver, 'storage-notice')).getText();
    assert.match(notice, /illisibles/);
    assert.match(notice, /mis de côté sans être effacés \(base « ravoline-local-cloud », dans le dossier ravoline\/webview\//);
    assert.deepEqual(await checkScreen(driver, 'auth-storage-notice'), []);
    await signUp(driver, 'apres@example.org');
    return driver.executeScript("return localStorage.getItem('ravoline-local-cloud:in-use')");
  });
  const database = join(folder, 'IndexedDB.sqlite3');
  assert.ok(readFileSync(database).equals(garbage[files.indexOf(database)]), 'the damaged database file is kept as it was');
  assert.match(fresh, /^ravoline-local-cloud-\d+$/);
  assert.ok(existsSync(join(databaseFolder(dataHome, fresh), 'IndexedDB.sqlite3')), 'a fresh database beside it');

  // The next start opens the fresh database: the account made there is signed in, nothing more to tell.
  await withApp({ dataHome }, async ({ driver }) => {
    assert.equal(await (await waitFor(driver, 'main-account')).getText(), 'apres@example.org');
    assert.equal(await driver.executeScript('return document.querySelector(\'[data-testid="storage-notice"]\')'), null);
  });
});
