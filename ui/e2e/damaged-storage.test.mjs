// Starts on bad values under every key the page stores: each reload reaches a working main screen, its
// figures finite, and a number entered lands in the history.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { cell, historyStrip, newAccount, text, waitFor } from './main-screen.mjs';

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
  await driver.wait(async () => (await historyStrip(driver)).length === before + 1, 5000);
  assert.equal((await historyStrip(driver))[0], '17');
}
