// The page's process ending under the window (a fault of the software graphics driver, the system short of
// memory): the window loads the page again, which comes back on the game from its local copy; a page that
// keeps ending gets a message rather than a blank window. The driver's session ends with the first page
// process, so what the window shows is read off the screen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, xWindowImage } from './harness.mjs';
import { button, cell, signUp } from './main-screen.mjs';

/** The share of the window's pixels near a colour (every fourth pixel of every fourth row). */
function shareOf(image, [r, g, b]) {
  let near = 0;
  let all = 0;
  for (let y = 0; y < image.height; y += 4)
    for (let x = 0; x < image.width; x += 4) {
      const [pr, pg, pb] = image.pixel(x, y);
      all += 1;
      if (Math.abs(pr - r) + Math.abs(pg - g) + Math.abs(pb - b) < 60) near += 1;
    }
  return near / all;
}

const TABLE_RED = [0xc6, 0x28, 0x28];

async function waitUntil(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`${what} never came`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

/** Ends the page's process as a crash would, and waits for the window to start another. */
async function endPageProcess(app) {
  const ended = app.webProcessPid();
  process.kill(ended, 'SIGKILL');
  await waitUntil('a new page process', () => {
    const now = app.webProcessPid();
    return now !== undefined && now !== ended;
  });
}

test('the page process ends: the window loads the main screen again; ending on, a message', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'crash@example.org');
    await button(driver, '▶ Démarrer').click();
    await button(driver, 'Valider & démarrer').click();
    for (const n of [7, 19, 32]) await cell(driver, n).click();
    const redCells = () => shareOf(xWindowImage('Ravoline'), TABLE_RED);
    await waitUntil("the table's red cells", () => redCells() > 0.01);
    const shown = redCells();

    await endPageProcess(app);
    await waitUntil("the main screen's table", () => redCells() > shown / 2);
    assert.match(app.appErrors(), /the page's process crashed; loading the page again/);

    // Two more ends are reloaded; the fourth within the minute is not.
    await endPageProcess(app);
    await endPageProcess(app);
    await endPageProcess(app);
    await waitUntil('the message', () => /not loading it again/.test(app.appErrors()));
    await waitUntil('the table gone', () => redCells() === 0);
    assert.ok(app.pid(), 'the app ended with its page');
    await app.quit().catch(() => {}); // the driver's session ended with the first page process
  });
});
