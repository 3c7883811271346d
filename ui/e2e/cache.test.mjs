// The page's own trackers and its cache of native answers in the real window: numbers entered on the table
// bring the real native side's Markov, signature, heatmap and advanced answers into the cache, and the
// Markov import recounts the history alone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, withApp, PATIENCE_MS } from './harness.mjs';
import { button, signUp, startGameWithoutStops } from './main-screen.mjs';

const WHEEL = [
  0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18,
  29, 7, 28, 12, 35, 3, 26,
];
/** Twenty numbers thrown 5 pockets apart: a dealer with a perfect signature. */
const THROWN = Array.from({ length: 20 }, (_, i) => WHEEL[(i * 5) % 37]);

const snapshot = (driver) => driver.executeScript('return window.__ravolinePredictors.snapshot()');
const historyLength = (driver) => driver.executeScript('return document.querySelectorAll(\'[data-testid="history"] .ball\').length');

async function enter(driver, numbers) {
  for (const n of numbers) {
    const before = await historyLength(driver);
    await driver.findElement(By.css(`.table [data-number="${n}"]`)).click();
    await driver.wait(async () => (await historyLength(driver)) === before + 1, PATIENCE_MS);
  }
}

test('20 numbers on the table fill the cache from the native side; the import counts 19 transitions', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await signUp(driver, 'lea@example.org', 'roulette-36');
    // No stop on the way: a stop ends the game with its summary over the table.
    await startGameWithoutStops(driver);

    // Three numbers, then a cleared history: the Markov counts keep those two transitions.
    await enter(driver, [5, 17, 22]);
    await driver.findElement(By.css('[aria-label="Effacer l\'historique"]')).click();
    await button(driver, 'Effacer').click();
    await driver.wait(async () => (await historyLength(driver)) === 0, PATIENCE_MS);

    await enter(driver, THROWN.slice(0, 19));
    // The last refresh is over and more than a second old: the 20th number starts a new one.
    await driver.wait(async () => {
      const { refreshing, sinceRefresh } = await driver.executeScript(
        'const s = window.__ravolinePredictors.snapshot(); return { refreshing: s.refreshing, sinceRefresh: Date.now() - s.lastRefresh }',
      );
      return !refreshing && sinceRefresh > 1000;
    }, PATIENCE_MS);
    await enter(driver, THROWN.slice(19));

    await driver.wait(async () => {
      const { results } = await snapshot(driver);
      return results.markov && results.signature && results.heatmap && results.advanced && results.heatmap.total_spins === 19;
    }, PATIENCE_MS);
    const { results, markovTransitions } = await snapshot(driver);
    assert.equal(results.markov.total_transitions, 19);
    // 31 lies 5 pockets after 16, the last number.
    assert.deepEqual(results.signature.predictions, [31]);
    assert.equal(results.signature.consistency, 100);
    assert.equal(results.heatmap.distance_counts[18 + 5], 19);
    assert.equal(results.advanced.signature_confidence, 100);
    assert.equal(results.advanced.predictions[0].number, 31);
    assert.equal(markovTransitions, 2 + 19);
    await driver.wait(async () => (await snapshot(driver)).stats.numberGaps.length === 37, PATIENCE_MS);

    await driver.findElement(By.css('[title="Importer 20 spins dans Markov"]')).click();
    await driver.wait(async () => (await snapshot(driver)).markovTransitions === 19, PATIENCE_MS);
    assert.equal((await snapshot(driver)).sequenceEntries, 18);
  });
});
