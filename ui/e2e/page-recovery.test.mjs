// The page's process ending under the window (a fault of the software graphics driver, the system short of
// memory): the window loads the page again, which comes back on the game from its local copy; a page that
// keeps ending gets a message rather than a blank window. The driver's session ends with the first page
// process, so what the window shows is read off the screen and the player's pointer works it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, waitUntil, xInput, xWindowImage } from './harness.mjs';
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
/** The background of the window's message: it fills nearly all of the window (no screen of the page does). */
const MESSAGE_BACKGROUND = [0x08, 0x0b, 0x0e];
/** The window counts the ends of its page over this span (see PageRecovery). */
const RELOAD_SPAN_MS = 60000;
const RELOADS_ALLOWED = 3;

const redCells = () => shareOf(xWindowImage('Ravoline'), TABLE_RED);

test('the page process ends: the window loads the main screen again; ending on, a message', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'crash@example.org');
    await button(driver, '▶ Démarrer').click();
    await button(driver, 'Valider & démarrer').click();
    for (const n of [7, 19, 32]) await cell(driver, n).click();
    await waitUntil("the table's red cells", () => redCells() > 0.01);
    const shown = redCells();
    // Where the player's pointer finds "▶ Démarrer": the page comes back laid out the same.
    const [startX, startY] = await driver.executeScript(
      `const r = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '▶ Démarrer').getBoundingClientRect();
       return [Math.round(screenX + r.left + r.width / 2), Math.round(screenY + r.top + r.height / 2)];`,
    );

    // The window keeps showing its last picture for a while after the page's process ended, and a page
    // process ended again before it has told the window who it is takes the window down with it. So each
    // end comes on a page that has drawn itself: the start dialog, opened by the pointer, covers the table,
    // and a page loaded again shows the table uncovered.
    const ends = [];
    const endLivePage = async () => {
      xInput('move', startX, startY);
      xInput('click');
      await waitUntil('the start dialog over the table', () => redCells() < shown / 2);
      process.kill(app.webProcessPid(), 'SIGKILL');
      ends.push(Date.now());
    };
    const endsInSpan = () => ends.filter((at) => ends.at(-1) - at < RELOAD_SPAN_MS).length;

    await endLivePage();
    await waitUntil("the main screen's table", () => redCells() > shown / 2);
    assert.match(app.appErrors(), /the page's process crashed; loading the page again/);

    // Reloaded while at most three ends fall within the minute; the next end gets the message.
    while (endsInSpan() <= RELOADS_ALLOWED) {
      await endLivePage();
      if (endsInSpan() <= RELOADS_ALLOWED) await waitUntil('the main screen again', () => redCells() > shown / 2);
    }
    await waitUntil('the message', () => /not loading it again/.test(app.appErrors()));
    await waitUntil('the message on the window', () => shareOf(xWindowImage('Ravoline'), MESSAGE_BACKGROUND) > 0.95);
    assert.equal(redCells(), 0);
    assert.ok(app.pid(), 'the app ended with its page');
    await app.quit().catch(() => {}); // the driver's session ended with the first page process
  });
});
