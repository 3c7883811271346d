// The cost of one spin in the real window: numbers are entered through the page's own entry path (a click
// on the table's cell), and each spin is timed from the click until the page has handled it, redrawn the
// DOM and laid it out. Reported per tab and history length: median and 95th percentile, in milliseconds,
// against the 10 ms of the fastest simulation speed. Then 1,000 simulated spins at 10 ms: the time they
// take against 1.1 × 10 s, and the longest gap between two frames meanwhile (how live the window stays).
import { By, startApp } from '../e2e/harness.mjs';
import { button, byTestId, signUp } from '../e2e/main-screen.mjs';

const SPINS_MEASURED = 60;
const BUDGET_MS = 5;

const SIMULATED_SPINS = 1000;
const SIMULATION_BUDGET_MS = 1.1 * SIMULATED_SPINS * 10;

/** Enters `count` numbers on the table; with `timed`, answers each spin's cost in milliseconds. */
function enter(driver, count, timed) {
  return driver.executeAsyncScript(
    `const [count, timed, done] = arguments;
     const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
     (async () => {
       const costs = [];
       for (let i = 0; i < count; i++) {
         const n = (i * 17 + 5) % 37;
         const cell = document.querySelector('.table [data-number="' + n + '"]');
         const start = performance.now();
         cell.click();
         await settle();
         void document.body.offsetHeight;
         if (timed) costs.push(performance.now() - start);
         // The next number comes after the frame, as a player or the 10 ms simulation would send it.
         await new Promise((resolve) => setTimeout(resolve, 12));
       }
       done(costs);
     })();`,
    count,
    timed,
  );
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function measure(driver, tab, history) {
  await driver.findElement(By.xpath(`//button[@role="tab" and normalize-space()="${tab}"]`)).click();
  const costs = (await enter(driver, SPINS_MEASURED, true)).sort((a, b) => a - b);
  const median = percentile(costs, 50);
  const p95 = percentile(costs, 95);
  const verdict = median <= BUDGET_MS ? 'ok' : 'OVER BUDGET';
  console.log(
    `window spin  ${tab.padEnd(9)} history ${String(history).padStart(3)}  median ${median.toFixed(2)} ms  p95 ${p95.toFixed(2)} ms  ` +
      `(${(median / 10).toFixed(2)}× a 10 ms tick, budget ${BUDGET_MS} ms: ${verdict})`,
  );
}

/** Runs 1,000 simulated spins at 10 ms from the "Mode Simulation" panel, timed in the page. */
async function simulate(driver) {
  // A new game: the spins entered above may have reached a stop limit, and a paused game does not simulate.
  await button(driver, '▶ Démarrer').click();
  await button(driver, 'Valider & démarrer').click();
  await driver.findElement(By.css('[aria-label="Mode Simulation"]')).click();
  await driver.findElement(By.css(`[data-count="${SIMULATED_SPINS}"]`)).click();
  // The page notes when the run ends and the longest gap between two frames meanwhile; the bench only looks.
  await driver.executeScript(
    `const total = arguments[0];
     const slider = document.querySelector('[data-testid="sim-speed"]');
     slider.value = '10';
     slider.dispatchEvent(new Event('input', { bubbles: true }));
     const start = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Lancer ' + total + ' spins');
     if (start.disabled) throw new Error('the simulation cannot start: play is paused');
     const began = performance.now();
     let last = began;
     let longestFrame = 0;
     window.__simulationRun = null;
     start.click();
     const frame = (now) => {
       longestFrame = Math.max(longestFrame, now - last);
       last = now;
       const progress = document.querySelector('[data-testid="sim-progress"]');
       if (progress && progress.textContent === total + '/' + total) {
         window.__simulationRun = { elapsed: performance.now() - began, longestFrame };
       } else requestAnimationFrame(frame);
     };
     requestAnimationFrame(frame);`,
    SIMULATED_SPINS,
  );
  const run = await driver.wait(() => driver.executeScript('return window.__simulationRun'), 10 * 60 * 1000, undefined, 1000);
  const verdict = run.elapsed <= SIMULATION_BUDGET_MS ? 'ok' : 'OVER BUDGET';
  console.log(
    `simulation   ${SIMULATED_SPINS} spins at 10 ms  ${(run.elapsed / 1000).toFixed(2)} s  longest frame ${run.longestFrame.toFixed(0)} ms  ` +
      `(budget ${(SIMULATION_BUDGET_MS / 1000).toFixed(1)} s: ${verdict})`,
  );
}

const app = await startApp();
try {
  const { driver } = app;
  await signUp(driver, 'banc@example.org');
  // Every fixed method's statistics are on the "Méthodes" tab; one method is enabled as a player would.
  await button(driver, '▶ Démarrer').click();
  await button(driver, 'Valider & démarrer').click();
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Méthodes"]')).click();
  await driver.findElement(By.css('[aria-label="Page suivante"]')).click();
  await driver.findElement(By.css('[data-method] [role="switch"]')).click();

  await enter(driver, 50, false);
  for (const tab of ['Méthodes', 'IA']) await measure(driver, tab, 50);

  // No history limit: the history grows to 500 numbers.
  const limit = await driver.findElement(byTestId('history-limit'));
  await driver.actions().doubleClick(limit).perform();
  await enter(driver, 500 - 50 - 2 * SPINS_MEASURED, false);
  for (const tab of ['Méthodes', 'IA']) await measure(driver, tab, 500);

  await simulate(driver);
} finally {
  await app.quit();
}
