// The cost of one spin in the real window: numbers are entered through the page's own entry path (a click
// on the table's cell), and each spin is timed from the click until the page has handled it, redrawn the
// DOM and laid it out. Reported per tab and history length (the history full at 50, then at 500, before any
// spin is timed): median and 95th percentile as the page sees them, in milliseconds, against the 10 ms of
// the fastest simulation speed, and the processor time the web process spent per spin over all its threads
// (its script, style, layout and painting, which the page does not see). Then 1,000 simulated spins at
// 10 ms: the time they take against 1.1 × 10 s, and the longest gap between two frames meanwhile (how live
// the window stays). Last, 10,000 simulated spins: the web process's resident memory at the end against its
// value after the first 1,000 (at most 1.2×: nothing grows with the spins).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { until } from 'selenium-webdriver';
import { By, startApp } from '../e2e/harness.mjs';
import { button, byTestId, signUp, startGameWithoutStops } from '../e2e/main-screen.mjs';

const SPINS_MEASURED = 120;
/**
 * Spins entered before any is timed: the web view compiles the page's code in tiers over its first hundred or
 * so spins, and a player's session is long past them (the history limit keeps the history at 50 meanwhile).
 */
const SESSION_WARM_UP_SPINS = 200;
/** Spins entered on a tab before its spins are timed: the tab's code has just been drawn the first time. */
const WARM_UP_SPINS = 20;
const MEDIAN_BUDGET_MS = 5;
const P95_BUDGET_MS = 10;
const CPU_BUDGET_MS = 10;

const SIMULATED_SPINS = 1000;
const SIMULATION_BUDGET_MS = 1.1 * SIMULATED_SPINS * 10;

const MEMORY_SPINS = 10000;
const MEMORY_BASELINE_SPINS = 1000;
const MEMORY_BUDGET_RATIO = 1.2;

/**
 * Enters `count` numbers on the table; with `timed`, answers each spin's cost in milliseconds, split into its
 * parts: the click with the spin's synchronous work, the redraw (the microtasks after it), style and layout, and
 * the other tasks that ran before the next one.
 */
function enter(driver, count, timed) {
  return driver.executeAsyncScript(
    `const [count, timed, done] = arguments;
     // The next task of the page's event loop, through a message to the window itself: a timer set from a
     // timer's callback is held back to 4 ms after a few levels of nesting, which would be timed as the spin's
     // cost (a message port would go through another process).
     const marker = 'ravoline-bench-settle';
     const settle = () => new Promise((resolve) => {
       const heard = (event) => {
         if (event.source !== window || event.data !== marker) return;
         window.removeEventListener('message', heard);
         resolve();
       };
       window.addEventListener('message', heard);
       window.postMessage(marker, '*');
     });
     (async () => {
       const costs = [];
       for (let i = 0; i < count; i++) {
         const n = (i * 17 + 5) % 37;
         const cell = document.querySelector('.table [data-number="' + n + '"]');
         const start = performance.now();
         cell.click();
         const clicked = performance.now();
         let redrawn = clicked;
         let laidOut = clicked;
         queueMicrotask(() => {
           redrawn = performance.now();
           void document.body.offsetHeight;
           laidOut = performance.now();
         });
         await settle();
         void document.body.offsetHeight;
         const end = performance.now();
         if (timed) costs.push({ total: end - start, click: clicked - start, redraw: redrawn - clicked, layout: laidOut - redrawn, other: end - laidOut });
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

/** Switches SNIPER's automatic targeting on or off (the card's AUTO-BET / MANUAL button); answers whether it was on. */
async function sniperAutomatic(driver, on) {
  const automatic = await driver.findElement(byTestId('sniper-auto'));
  const was = (await automatic.getText()) === 'AUTO-BET';
  if (was !== on) await automatic.click();
  return was;
}

/** Milliseconds of processor time a process has used so far, over all its threads (/proc/PID/stat). */
const clockTicksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function processorMs(pid) {
  // The fields after the command name (which may hold spaces), from the state on: utime and stime are 14 and 15.
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / clockTicksPerSecond;
}

/** The history's length, as the page shows it in the title of its import button. */
async function historyLength(driver) {
  const title = await driver.findElement(By.css('button[title^="Importer "][title$=" spins dans Markov"]')).getAttribute('title');
  return Number(title.match(/\d+/)[0]);
}

const verdictOf = (value, budget) => (value <= budget ? 'ok' : 'OVER BUDGET');

async function measure(app, tab, history) {
  const { driver } = app;
  await driver.findElement(By.xpath(`//button[@role="tab" and normalize-space()="${tab}"]`)).click();
  // On the Sniper tab SNIPER targets every spin; the mode it had is given back afterwards, so that each
  // measure finds the game as the one before left it.
  const automaticBefore = tab === 'Sniper' ? await sniperAutomatic(driver, true) : null;
  await enter(driver, WARM_UP_SPINS, false);
  if ((await historyLength(driver)) !== history) throw new Error(`${history} numbers expected in the history before timing ${tab}`);
  const webProcess = app.webProcessPid();
  const cpuBefore = processorMs(webProcess);
  const spins = await enter(driver, SPINS_MEASURED, true);
  const cpuPerSpin = (processorMs(webProcess) - cpuBefore) / SPINS_MEASURED;
  if (automaticBefore !== null) await sniperAutomatic(driver, automaticBefore);
  const costs = spins.map((spin) => spin.total).sort((a, b) => a - b);
  // performance.now() counts whole milliseconds here, give or take a rounding error in the last digits.
  const median = Number(percentile(costs, 50).toFixed(3));
  const p95 = Number(percentile(costs, 95).toFixed(3));
  const mean = (part) => (spins.reduce((sum, spin) => sum + spin[part], 0) / spins.length).toFixed(1);
  console.log(
    `window spin  ${tab.padEnd(9)} history ${String(history).padStart(3)}  median ${median.toFixed(2)} ms ` +
      `(budget ${MEDIAN_BUDGET_MS} ms: ${verdictOf(median, MEDIAN_BUDGET_MS)})  p95 ${p95.toFixed(2)} ms ` +
      `(budget ${P95_BUDGET_MS} ms: ${verdictOf(p95, P95_BUDGET_MS)})  web process ${cpuPerSpin.toFixed(1)} ms CPU a spin ` +
      `(budget ${CPU_BUDGET_MS} ms: ${verdictOf(cpuPerSpin, CPU_BUDGET_MS)})\n` +
      `             means: click and spin ${mean('click')} ms, redraw ${mean('redraw')} ms, style and layout ${mean('layout')} ms, ` +
      `other tasks ${mean('other')} ms`,
  );
}

/**
 * Starts the account's first game with its stops out of reach, so that every timed spin is played (a game
 * paused at its stop only observes). The dialog lists the account's tables once it has read them; the first
 * table of a new account is given a name.
 */
async function startFirstGame(driver) {
  await button(driver, '▶ Démarrer').click();
  await driver.wait(until.elementLocated(By.css('[data-field="table"]')), 10000);
  for (const name of await driver.findElements(By.css('[data-field="tableName"]'))) await name.sendKeys('Banc');
  for (const [field, value] of [
    ['stopGain', '1000000'],
    ['stopLoss', '-1000000'],
  ]) {
    const input = await driver.findElement(By.css(`[data-field="${field}"]`));
    await input.clear();
    await input.sendKeys(value);
  }
  await button(driver, 'Valider & démarrer').click();
  await driver.wait(async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0, 10000, 'the game did not start');
}

/**
 * Runs `total` simulated spins at 10 ms from the "Mode Simulation" panel, timed in the page; `watch(done)` is
 * called about once a second with the spins simulated so far. Answers the run's time and longest frame.
 */
async function simulate(driver, total, watch = () => {}) {
  // A new game: the spins entered above may have reached a stop limit, and a paused game does not simulate.
  await startGameWithoutStops(driver);
  await driver.findElement(By.css('[aria-label="Mode Simulation"]')).click();
  await driver.findElement(By.css(`[data-count="${total}"]`)).click();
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
    total,
  );
  const deadline = Date.now() + 30 * 60 * 1000;
  for (;;) {
    const { run, done } = await driver.executeScript(
      `return { run: window.__simulationRun, done: Number(document.querySelector('[data-testid="sim-progress"]')?.textContent.split('/')[0] ?? 0) };`,
    );
    watch(done);
    if (run) {
      await driver.findElement(By.css('[role="dialog"] [aria-label="Fermer"]')).click();
      return run;
    }
    if (Date.now() > deadline) throw new Error(`the simulation of ${total} spins did not end`);
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

async function simulationSpeed(driver) {
  const run = await simulate(driver, SIMULATED_SPINS);
  const verdict = run.elapsed <= SIMULATION_BUDGET_MS ? 'ok' : 'OVER BUDGET';
  console.log(
    `simulation   ${SIMULATED_SPINS} spins at 10 ms  ${(run.elapsed / 1000).toFixed(2)} s  longest frame ${run.longestFrame.toFixed(0)} ms  ` +
      `(budget ${(SIMULATION_BUDGET_MS / 1000).toFixed(1)} s: ${verdict})`,
  );
}

/** Resident memory of a process, in kB. */
function residentKb(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.replace(/\D+/g, ''));
}

/** The web process's resident memory after the first 1,000 of 10,000 simulated spins, and at the end. */
async function simulationMemory(app) {
  const pid = app.webProcessPid();
  let afterFirst = null;
  let last = null;
  const run = await simulate(app.driver, MEMORY_SPINS, (done) => {
    const now = residentKb(pid);
    if (afterFirst === null && done >= MEMORY_BASELINE_SPINS) afterFirst = now;
    last = now;
  });
  const ratio = last / afterFirst;
  const verdict = ratio <= MEMORY_BUDGET_RATIO ? 'ok' : 'OVER BUDGET';
  console.log(
    `memory       ${MEMORY_SPINS} spins at 10 ms  web process ${(afterFirst / 1024).toFixed(0)} MB after ${MEMORY_BASELINE_SPINS}, ` +
      `${(last / 1024).toFixed(0)} MB at the end  (${ratio.toFixed(2)}×, budget ${MEMORY_BUDGET_RATIO}×: ${verdict}; ${(run.elapsed / 1000).toFixed(0)} s)`,
  );
}

const app = await startApp();
try {
  const { driver } = app;
  await signUp(driver, 'banc@example.org');
  // Every fixed method's statistics are on the "Méthodes" tab; one method is enabled as a player would: the
  // first card of the first page, a follow method before any spin (it plays nothing yet, so it ranks first),
  // which leaves SNIPER its automatic targeting.
  await startFirstGame(driver);
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Méthodes"]')).click();
  await driver.findElement(By.css('[aria-label="Page suivante"]')).click();
  await driver.findElement(By.css('[data-method] [role="switch"]')).click();

  // The history limit of 50 holds the history at 50 numbers through the timed spins.
  await enter(driver, SESSION_WARM_UP_SPINS, false);
  for (const tab of ['Méthodes', 'IA', 'Sniper']) await measure(app, tab, 50);

  // No history limit: the history is filled to the 500 numbers it keeps at most, and stays there.
  const limit = await driver.findElement(byTestId('history-limit'));
  await driver.actions().doubleClick(limit).perform();
  await enter(driver, 500 - 50, false);
  for (const tab of ['Méthodes', 'IA', 'Sniper']) await measure(app, tab, 500);

  await simulationSpeed(driver);
  await simulationMemory(app);
} finally {
  await app.quit();
}
