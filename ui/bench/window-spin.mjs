// The cost of one spin in the real window: numbers are entered through the page's own entry path (a click
// on the table's cell), and each spin is timed from the click until the page has handled it, redrawn the
// DOM and laid it out. Reported per tab and history length: median and 95th percentile, in milliseconds,
// against the 10 ms of the fastest simulation speed.
import { Key } from 'selenium-webdriver';
import { By, startApp, until } from '../e2e/harness.mjs';

const SPINS_MEASURED = 60;
const BUDGET_MS = 5;

const byTestId = (id) => By.css(`[data-testid="${id}"]`);
const button = (driver, text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));

async function signIn(driver) {
  await driver.wait(until.elementLocated(byTestId('auth-screen')), 20000);
  await button(driver, 'Créer un compte').click();
  await driver.wait(until.elementLocated(byTestId('signup-form')), 10000);
  await driver.findElement(By.id('auth-signup-email')).sendKeys('banc@example.org');
  await driver.findElement(By.id('auth-signup-password')).sendKeys('roulette-36');
  await driver.findElement(By.id('auth-signup-confirm')).sendKeys('roulette-36', Key.ENTER);
  await driver.wait(until.elementLocated(byTestId('main-screen')), 20000);
}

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

const app = await startApp();
try {
  const { driver } = app;
  await signIn(driver);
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
} finally {
  await app.quit();
}
