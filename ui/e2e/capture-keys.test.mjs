// Space and Escape reach the page as shell events while the capture keys are on, and only then.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, invokeFromPage, waitUntil, xInput } from './harness.mjs';

const recordEvents = `
  window.__seenEvents = [];
  for (const name of ['calibration-confirm', 'calibration-cancel'])
    window.__ravolineBridge.listen(name, (payload) => window.__seenEvents.push([name, payload]));`;

// Presses keys through X and answers the shell events the page saw: once `expected` of them came, or, when none
// is expected, after a moment in which a wrong one would have come.
async function seenAfterKeys(driver, keys, expected = 0) {
  for (const key of keys) xInput('key', key);
  const seen = () => driver.executeScript('return window.__seenEvents.length');
  if (expected > 0) await waitUntil(`${expected} shell events`, async () => (await seen()) >= expected);
  else await new Promise((r) => setTimeout(r, 400));
  return driver.executeScript('return window.__seenEvents.splice(0)');
}

test('capture keys: Space confirms, Escape cancels, nothing while off', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await driver.executeScript(recordEvents);
    assert.deepEqual(await seenAfterKeys(driver, ['space']), []);

    assert.deepEqual(await invokeFromPage(driver, 'set_capture_keys', { value: true }), { ok: true, value: null });
    assert.deepEqual(await seenAfterKeys(driver, ['space', 'a', 'Escape'], 2), [
      ['calibration-confirm', null],
      ['calibration-cancel', null],
    ]);

    await invokeFromPage(driver, 'set_capture_keys', { value: false });
    assert.deepEqual(await seenAfterKeys(driver, ['space', 'Escape']), []);
  });
});

test('the pointer commands move the real pointer from the page', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    assert.deepEqual(await invokeFromPage(driver, 'move_mouse', { x: 123, y: 456 }), { ok: true, value: null });
    assert.deepEqual(await invokeFromPage(driver, 'get_cursor_position', {}), { ok: true, value: [123, 456] });
    assert.deepEqual(await invokeFromPage(driver, 'click_at_position', { x: 10001, y: 0 }), {
      ok: false,
      error: 'Coordinates out of bounds: (10001, 0). Must be between -10000 and 10000',
    });
    assert.deepEqual((await invokeFromPage(driver, 'get_cursor_position', {})).value, [123, 456]);
  });
});
