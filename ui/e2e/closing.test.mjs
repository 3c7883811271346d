// Closing the window as the player does (the close button, here the window manager's message):
// queued window calls never touch the destroyed window, and a long analysis does not keep the
// process alive; the placement and the page's storage are saved first.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, newDataHome, readPlacement, timeUntilExit, xInput, PATIENCE_MS } from './harness.mjs';

const longMonteCarlo = `
  const history = Array.from({ length: 5000 }, (_, i) => (i * 7 + (i >> 3)) % 37);
  window.__longRun = 'running';
  window.__ravolineBridge
    .invoke('run_monte_carlo', {
      config: { history, initial_capital: 1000000, chip_value: 1, strategy: 'sniper', martingale_type: 'classic',
                max_martingale: 3, use_kelly: false, kelly_safety: 0.2, min_history_for_prediction: 10 },
      simulations: 20000,
    })
    .then(() => (window.__longRun = 'answered'), (e) => (window.__longRun = String(e)));`;

async function closeAndTime(app) {
  const pid = app.pid();
  assert.ok(pid, 'the app process was not found');
  xInput('close', 'Ravoline');
  try {
    return await timeUntilExit(pid, PATIENCE_MS);
  } finally {
    await app.quit().catch(() => {}); // the session's window is already gone
  }
}

test('closing during a long Monte Carlo run ends the process at once, placement and storage saved', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await driver.executeScript(longMonteCarlo);
    await driver.executeScript("localStorage.setItem('quintar_probe', 'saved before closing')");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await driver.executeScript('return window.__longRun'), 'running'); // 10⁸ replayed spins: many seconds
    const ms = await closeAndTime(app);
    console.log(`# the process ended ${Math.round(ms)} ms after the close`);
    assert.ok(ms < 3000, `the process took ${Math.round(ms)} ms to end`);
  });
  assert.match(readPlacement(dataHome), /^\{"x":-?\d+,"y":-?\d+,"width":380,"height":520\}$/);

  await withApp({ dataHome }, async (app) => {
    assert.equal(await app.driver.executeScript("return localStorage.getItem('quintar_probe')"), 'saved before closing');
  });
});

test('window calls still queued at the close never reach the destroyed window', async () => {
  const errors = await withApp(async (app) => {
    await app.driver.executeScript(
      `for (let i = 0; i < 1000; i++) window.__ravolineBridge.invoke('set_always_on_top', { value: i % 2 === 0 }).catch(() => {});`,
    );
    await closeAndTime(app);
    return app.appErrors();
  });
  assert.doesNotMatch(errors, /GTK_IS_WINDOW|gtk_window_set_keep_above|CRITICAL/);
});
