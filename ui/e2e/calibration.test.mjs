// The calibration screen in the real window: the real pointer, real key presses through X, the
// native capture-key watcher and the page storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, xInput, By, until, PATIENCE_MS } from './harness.mjs';

const storedCalibration = (driver) =>
  driver.executeScript("return JSON.parse(localStorage.getItem('quintar_calibration'))");

// Read in one script, so an element re-rendered meanwhile cannot go stale between finding and reading.
const text = (driver, testId) =>
  driver.executeScript(
    'const el = document.querySelector(`[data-testid="${arguments[0]}"]`); return el ? el.innerText : null',
    testId,
  );

// Signs in with a new account of the embedded cloud and opens the screen by its address.
async function openCalibration(driver) {
  await driver.wait(until.elementLocated(By.css('[data-testid="auth-screen"]')), PATIENCE_MS);
  const created = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__ravolineLocalCloud.createAccount('ana@example.org', 'correct-horse').then(() => done(true), (e) => done(e.code));`,
  );
  assert.equal(created, true);
  await driver.get('ravoline://app/calibration');
  await driver.wait(until.elementLocated(By.css('[data-testid="calibration-screen"]')), PATIENCE_MS);
}

// Points the real pointer at (x, y), waits until the overlay shows it, and presses a key.
async function pointAndPress(driver, x, y, key) {
  xInput('move', x, y);
  const liveText = () =>
    driver.executeScript("const live = document.querySelector('.overlay .live'); return live && live.textContent.trim()");
  await driver.wait(async () => (await liveText()) === `X: ${x}, Y: ${y}`, PATIENCE_MS);
  xInput('key', key);
  await driver.wait(async () => !(await driver.executeScript("return !!document.querySelector('.overlay')")), PATIENCE_MS);
}

async function capture(driver, testId, x, y) {
  await driver.findElement(By.css(`[data-testid="${testId}"]`)).click();
  await pointAndPress(driver, x, y, 'space');
  await driver.wait(async () => (await text(driver, testId)).includes(`✓ (${x}, ${y})`), PATIENCE_MS);
}

test('Space through X records the pointer position of a chip', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await openCalibration(driver);
    // The pointer lies outside the window, so the page never sees the key: the desktop watcher does.
    await capture(driver, 'chip-1', 123, 456);
    assert.deepEqual(await storedCalibration(driver), {
      chips: { 1: { x: 123, y: 456 } },
      numbers: {},
      doubler: null,
      clickDelay: 0.2,
    });

    // Over the window the page gets the same press as well: one capture, and no new one after it.
    await capture(driver, 'chip-2', 600, 500);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal((await driver.findElements(By.css('.overlay'))).length, 0);
    assert.deepEqual((await storedCalibration(driver)).chips, { 1: { x: 123, y: 456 }, 2: { x: 600, y: 500 } });
  });
});

test('the ten key points and zero calibrate the whole table; Escape stores nothing', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await openCalibration(driver);
    await driver.findElement(By.xpath("//button[normalize-space()='Suivant']")).click();

    // A layout of 12 columns 50 points apart, rows 40 points apart, zero to the left.
    const keyPoints = [1, 3, 10, 12, 19, 21, 28, 30, 34, 36];
    const at = (n) => [200 + Math.floor((n - 1) / 3) * 50, 600 - ((n - 1) % 3) * 40];
    for (const n of keyPoints) await capture(driver, `key-${n}`, ...at(n));
    assert.equal(await text(driver, 'step-marker-1'), '2');
    await capture(driver, 'key-0', 150, 560);
    await driver.findElement(By.xpath("//*[normalize-space()='✅ 37 numéros calibrés par interpolation']"));
    assert.equal(await text(driver, 'step-marker-1'), '✓');
    const { numbers } = await storedCalibration(driver);
    assert.equal(Object.keys(numbers).length, 37);
    assert.deepEqual(numbers['17'], { x: 200 + 5 * 50, y: 560 });

    await driver.findElement(By.css('[data-testid="doubler"]')).click();
    await pointAndPress(driver, 300, 300, 'Escape');
    assert.equal((await storedCalibration(driver)).doubler, null);
    assert.doesNotMatch(await text(driver, 'doubler'), /✓/);
  });
});
