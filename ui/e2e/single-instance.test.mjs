// One Ravoline at a time: a second launch hands itself to the running app, which brings its window
// to the front; and the window carries the application's icon.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { withApp, appBinary, xWindows, coverScreen, PATIENCE_MS, waitUntil } from './harness.mjs';

const frontTitle = () => xWindows().at(-1)?.title;

// Starts the app as a player would, and answers its exit code, or null if it was still running
// after `timeoutMs` (then it is ended).
function launchAgain(env, timeoutMs) {
  const second = spawn(appBinary, [], { env, stdio: 'ignore' });
  return new Promise((done) => {
    const timer = setTimeout(() => {
      second.kill('SIGKILL');
      done(null);
    }, timeoutMs);
    second.once('exit', (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

test('a second launch brings the running window to the front and ends by itself', async () => {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, 'scripts/run-e2e gives the tests a session bus of their own');
  await withApp(async (app) => {
    const cover = await coverScreen();
    try {
      assert.notEqual(frontTitle(), 'Ravoline', 'the other window starts in front');

      // A second process that stayed would be a second window on the same storage.
      const code = await launchAgain({ ...process.env, XDG_DATA_HOME: app.dataHome }, PATIENCE_MS);
      assert.equal(code, 0, 'the second launch ended with status 0');

      await waitUntil('the Ravoline window in front', () => frontTitle() === 'Ravoline');
      assert.equal(xWindows().filter((w) => w.title === 'Ravoline').length, 1, 'one Ravoline window');
      // The first app goes on serving its page.
      assert.equal(await app.driver.executeScript('return document.title'), 'Ravoline');
    } finally {
      await cover.close();
    }
  });
});

test('the window shows the application icon at 32, 128 and 256 px', async () => {
  await withApp(async (app) => {
    const [window] = xWindows().filter((w) => w.title === 'Ravoline');
    assert.ok(window, 'the Ravoline window is shown');
    for (const size of ['32x32', '128x128', '256x256']) assert.ok(window.icons.includes(size), `icon ${size} in ${window.icons}`);
  });
});
