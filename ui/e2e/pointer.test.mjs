// The pointer lane in the real window: clicks a page queued stop with that page (a reload, a sign-out),
// the queue is bounded, and a position on no screen is refused. The clicks aim at another X client's
// window, which reports every press it receives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, invokeFromPage, openRecorderWindow, PATIENCE_MS, withApp } from './harness.mjs';
import { signUp, waitFor } from './main-screen.mjs';

// Clear of the app's window (centred on the 1280×1024 display).
const TARGET = { x: 850, y: 40, width: 420, height: 300 };
const REFUSED = 'click_at_position refused: 64 pointer and window calls are already waiting';
const CANCELLED = 'click_at_position cancelled: the page that sent it has gone';

// Sends `count` clicks into the target window at once, without waiting for any; their outcomes gather
// in window.__queuedClicks (the error text, or "ok").
function queueClicks(driver, count) {
  return driver.executeScript(
    `const [count, x, y] = arguments;
     window.__queuedClicks = [];
     for (let i = 0; i < count; i++)
       window.__ravolineBridge.invoke('click_at_position', { x, y }).then(
         () => window.__queuedClicks.push('ok'),
         (error) => window.__queuedClicks.push(error));`,
    count,
    TARGET.x + 100,
    TARGET.y + 100,
  );
}

const pressesAfter = (target, time) => target.events.filter(({ line, at }) => line.startsWith('press') && at > time).length;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

test('clicks queued by a page that reloads never land after it; beyond 64 waiting they are refused at once', async () => {
  const target = await openRecorderWindow(TARGET.x, TARGET.y, TARGET.width, TARGET.height);
  try {
    await withApp(async ({ driver }) => {
      await queueClicks(driver, 300);
      await driver.wait(async () => (await driver.executeScript('return window.__queuedClicks.length')) >= 200, PATIENCE_MS);
      const early = await driver.executeScript('return window.__queuedClicks.slice()');
      // Whatever could not wait behind the first clicks was refused at once, with the lane's text (the
      // clicks that ran meanwhile made room for a few more).
      assert.ok(early.filter((outcome) => outcome === REFUSED).length >= 100, `${early.length} answered at once`);
      assert.deepEqual(new Set(early.filter((outcome) => outcome !== 'ok')), new Set([REFUSED]));

      await sleep(1000);
      assert.ok(pressesAfter(target, 0) > 0, 'no click landed before the reload');
      await driver.navigate().refresh();
      const reloaded = performance.now();
      await sleep(4000); // the 64 waiting clicks would have taken 3.2 s
      // One click may have been under way when the page went.
      assert.ok(pressesAfter(target, reloaded) <= 1, `${pressesAfter(target, reloaded)} clicks landed after the reload`);
    });
  } finally {
    await target.close();
  }
});

test('leaving the main screen to sign out cancels the clicks still waiting; the page is told so', async () => {
  const target = await openRecorderWindow(TARGET.x, TARGET.y, TARGET.width, TARGET.height);
  try {
    await withApp(async ({ driver }) => {
      await signUp(driver, 'clicks@example.org');
      await queueClicks(driver, 60);
      await sleep(500);
      await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
      await waitFor(driver, 'settings-screen');
      const left = performance.now();
      await driver.wait(async () => (await driver.executeScript('return window.__queuedClicks.length')) === 60, PATIENCE_MS);
      const outcomes = await driver.executeScript('return window.__queuedClicks');
      assert.ok(outcomes.filter((outcome) => outcome === CANCELLED).length >= 10, JSON.stringify(outcomes));
      assert.deepEqual(new Set(outcomes), new Set(['ok', CANCELLED]));
      await driver.findElement(By.css('[aria-label="Se déconnecter"]')).click();
      await waitFor(driver, 'auth-screen');
      await sleep(1000);
      assert.ok(pressesAfter(target, left) <= 1, `${pressesAfter(target, left)} clicks landed after the main screen was left`);
    });
  } finally {
    await target.close();
  }
});

test('a position on no screen is refused, naming it, and the pointer stays where it was', async () => {
  await withApp(async ({ driver }) => {
    assert.deepEqual(await invokeFromPage(driver, 'move_mouse', { x: 640, y: 100 }), { ok: true, value: null });
    for (const [x, y, key] of [
      [9999, 9999, 'x'],
      [1280, 0, 'x'],
      [0, -1, 'y'],
    ]) {
      assert.deepEqual(await invokeFromPage(driver, 'click_at_position', { x, y }), {
        ok: false,
        error: `invalid args \`${key}\` for command \`click_at_position\`: (${x}, ${y}) is on no screen (screens: 1280x1024 at 0,0)`,
      });
    }
    assert.deepEqual(await invokeFromPage(driver, 'move_mouse', { x: -5, y: 5 }), {
      ok: false,
      error: 'invalid args `x` for command `move_mouse`: (-5, 5) is on no screen (screens: 1280x1024 at 0,0)',
    });
    assert.deepEqual(await invokeFromPage(driver, 'get_cursor_position', {}), { ok: true, value: [640, 100] });
    assert.deepEqual(await invokeFromPage(driver, 'click_at_position', { x: 1279, y: 1023 }), { ok: true, value: null });
  });
});
