// Strategy evaluation from the page: a backtest answers with its figures, and a long analysis runs
// while the page stays live (its timers keep firing).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, invokeFromPage, PATIENCE_MS } from './harness.mjs';

test('a backtest answers the page with its figures', async () => {
  await withApp(async (app) => {
    const answer = await invokeFromPage(app.driver, 'run_backtest', {
      config: {
        history: [36, 17, 13, 4, 3, 2, 1, 5, 27, 0],
        initial_capital: 100,
        chip_value: 1,
        strategy: 'tiers',
        martingale_type: 'classic',
        max_martingale: 3,
        use_kelly: false,
        kelly_safety: 0.2,
        min_history_for_prediction: 0,
      },
    });
    assert.equal(answer.ok, true, answer.error);
    const r = answer.value;
    assert.deepEqual(
      [r.total_spins, r.wins, r.losses, r.win_rate, r.final_capital, r.profit, r.total_staked, r.max_drawdown],
      [10, 4, 6, 40, 160, 60, 228, 108],
    );
    assert.deepEqual(r.capital_history, [88, 136, 160, 148, 124, 88, 52, 124, 112, 160]);
    assert.deepEqual(
      [r.spin_results[1].number, r.spin_results[1].stake, r.spin_results[1].win, r.spin_results[1].martingale_level],
      [27, 24, true, 1],
    );
  });
});

// Starts a 20,000-simulation Monte Carlo run from the page; its state is kept in window.__longRun.
function startLongMonteCarlo(driver) {
  return driver.executeScript(
    `const history = Array.from({ length: 2000 }, (_, i) => (i * 7 + (i >> 3)) % 37);
     const run = (window.__longRun = { done: false, ticks: 0, ms: 0, answer: null });
     const timer = setInterval(() => run.ticks++, 20);
     const started = performance.now();
     window.__ravolineBridge
       .invoke('run_monte_carlo', {
         config: { history, initial_capital: 1000000, chip_value: 1, strategy: 'markov', martingale_type: 'classic',
                   max_martingale: 3, use_kelly: false, kelly_safety: 0.2, min_history_for_prediction: 10 },
         simulations: 20000,
       })
       .then((value) => (run.answer = value.simulations), (error) => (run.answer = error))
       .finally(() => {
         clearInterval(timer);
         run.ms = performance.now() - started;
         run.done = true;
       });`,
  );
}

test('the window stays live during a long Monte Carlo run', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await startLongMonteCarlo(driver);
    // A WebDriver command passes through the window's own thread: it is answered mid-run.
    assert.equal(await driver.executeScript('return window.__longRun.done'), false);
    assert.equal(await driver.getTitle(), 'Ravoline');
    assert.equal(await driver.executeScript('return window.__longRun.done'), false);

    await driver.wait(() => driver.executeScript('return window.__longRun.done'), 2 * PATIENCE_MS);
    const run = await driver.executeScript('return window.__longRun');
    assert.equal(run.answer, 20000);
    assert.ok(run.ms > 300, `the run took only ${run.ms} ms; make it longer for the test to mean something`);
    assert.ok(run.ticks >= (run.ms / 20) * 0.5, `${run.ticks} ticks in ${run.ms} ms`);
  });
});

test('a click sent during a long Monte Carlo run is answered before the run ends', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await startLongMonteCarlo(driver);
    // The top-left corner of the screen: outside the window, nothing there to react.
    const click = await invokeFromPage(driver, 'click_at_position', { x: 2, y: 2 });
    const doneWhenClicked = await driver.executeScript('return window.__longRun.done');
    assert.deepEqual(click, { ok: true, value: null });
    assert.equal(doneWhenClicked, false, 'the click was only answered once the analysis had finished');

    await driver.wait(() => driver.executeScript('return window.__longRun.done'), 2 * PATIENCE_MS);
    assert.equal(await driver.executeScript('return window.__longRun.answer'), 20000);
  });
});
