// Every screen and dialog in the real window, at 380×520 and 320×400: the layout, font and accessibility
// checks of layout.mjs, with a screenshot of each under build/screens/. A new screen is one more `check`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, withApp, until, PATIENCE_MS } from './harness.mjs';
import { SCROLL_MAIN_TO_END, checkScreen, saveScreenshots } from './layout.mjs';
import { byTestId, clickInView, methodCard, setLossLimit, signUp, sniperManual } from './main-screen.mjs';

const byTitle = (title) => By.css(`[title="${title}"]`);
const byText = (text) => By.xpath(`//button[normalize-space()="${text}"]`);
const inDialog = (text) => By.xpath(`//*[@role="dialog"]//button[normalize-space()="${text}"]`);

/** Runs `steps` in a fresh app (signed up first unless `signedIn` is false); fails with every fault found. */
async function screensOf(steps, { signedIn = true } = {}) {
  const faults = [];
  await withApp(async (app) => {
    const { driver } = app;
    const click = async (locator) => (await driver.wait(until.elementLocated(locator), PATIENCE_MS)).click();
    const check = async (name) => {
      const found = await checkScreen(driver, name);
      for (const fault of found) console.log(fault);
      faults.push(...found);
    };
    if (signedIn) {
      await signUp(driver, 'joueur@example.org');
      // A few numbers, so that the history, the widget and the method cards have something to show.
      for (const n of [17, 5, 32, 0, 20, 11]) await click(By.css(`.table [data-number="${n}"]`));
    } else {
      await driver.wait(until.elementLocated(byTestId('auth-screen')), PATIENCE_MS);
    }
    await steps({ driver, click, check });
  });
  assert.deepEqual(faults, []);
}

test('the sign-in screens', () =>
  screensOf(
    async ({ click, check }) => {
      await check('signin');
      await click(byText('Mot de passe oublié ?'));
      await check('password-reset');
      await click(byText('Retour'));
      await click(byText('Créer un compte'));
      await check('signup');
    },
    { signedIn: false },
  ));

test('the main screen, its tabs and its views', () =>
  screensOf(async ({ driver, click, check }) => {
    await check('main');
    for (const tab of ['Suiveuse', 'Sniper', 'Méthodes']) {
      await click(By.xpath(`//button[@role="tab" and normalize-space()="${tab}"]`));
      await check(`main-tab-${tab.toLowerCase()}`);
    }
    await click(By.css('[aria-label="Page suivante"]'));
    await click(By.css('[data-method] .star'));
    await check('main-methods-list');
    await saveScreenshots(driver, [['main-methods-list-end', SCROLL_MAIN_TO_END]]);
    await click(By.xpath('//button[@role="tab" and normalize-space()="Racetrack"]'));
    await check('main-racetrack');
    // Paused: the dock says so, and that the next spin is observed.
    await click(byText('Pause'));
    await check('main-paused');
    await click(byText('Reprendre'));
    // A fixed method switched on: the notice names SNIPER going to manual.
    await clickInView(driver, await (await methodCard(driver, 'Douzaine Or')).findElement(By.css('[role="switch"]')));
    await driver.wait(until.elementLocated(byTestId('switch-notice')), 5000);
    await check('main-switch-notice');
  }));

test("the main screen's dialogs and panels", () =>
  screensOf(async ({ driver, click, check }) => {
    const close = () => click(By.css('[role="dialog"] [aria-label="Fermer"]'));
    await click(byText('▶ Démarrer'));
    await check('start-dialog');
    // A capital refused, its message beside the field.
    const capital = await driver.findElement(By.css('[data-field="capital"]'));
    await capital.clear();
    await capital.sendKeys('-50');
    await driver.wait(until.elementLocated(byTestId('refusal-capital')), 5000);
    await check('start-dialog-refused');
    await capital.clear();
    await capital.sendKeys('300');
    // A new table's name, asked for when the table chosen is a new one.
    await (await driver.findElement(By.css('[data-field="table"]'))).findElement(By.css('option[value=""]')).click();
    await driver.wait(until.elementLocated(By.css('[data-field="tableName"]')), 5000);
    await check('start-dialog-new-table');
    await click(inDialog('Annuler'));
    await click(byTitle('Outils'));
    await check('tools');
    for (const [title, name] of [
      ['Historique', 'sessions'],
      ['Bankroll', 'bankroll'],
      ['Gestion Pertes', 'loss-management'],
    ]) {
      await click(byTitle(title));
      await check(name);
      await close();
      await click(byTitle('Outils'));
    }
    await click(byTitle('Alertes'));
    await check('alerts');
    await close();
    await click(byTitle("Effacer l'historique"));
    await check('clear-confirmation');
    await click(inDialog('Annuler'));
    await click(byTitle('Statistiques'));
    await check('method-statistics');
    await close();
    await driver.findElement(By.css('body')).sendKeys(' ');
    await check('quick-entry');
    await driver.findElement(By.css('body')).sendKeys(Key.ESCAPE);
    await click(By.css('[aria-label="Mode Simulation"]'));
    await check('simulation');
    await close();
    await click(By.css('header button[aria-label="Analyse"]'));
    await check('analysis');
    await close();
    await click(byTestId('course-curve'));
    await check('game-summary');
    await close();
  }));

test("the money limits' banners: a run of losses, then the automatic pause", () =>
  screensOf(async ({ driver, click, check }) => {
    await sniperManual(driver);
    await setLossLimit(driver, 'Alerte après pertes consécutives', 2);
    await setLossLimit(driver, 'Pause auto après pertes', 15);
    const card = await methodCard(driver, 'Douzaine Or');
    await clickInView(driver, await card.findElement(By.css('[role="switch"]')));
    // The switch turned SNIPER off; its notice is closed, these pictures are of the limits'.
    await click(By.css('[data-testid="switch-notice"] [aria-label="Fermer"]'));
    // None of them is in "Douzaine Or" (1 to 12, the zero, the number before).
    for (const n of [20, 30]) await click(By.css(`.table [data-number="${n}"]`));
    await driver.wait(until.elementLocated(byTestId('loss-banner')), PATIENCE_MS);
    await check('loss-banner');
    await setLossLimit(driver, 'Pause auto après pertes', 3);
    await click(By.css('.table [data-number="25"]'));
    await driver.wait(until.elementLocated(byTestId('limit-notice')), PATIENCE_MS);
    await check('pause-notice');
  }));

test('calibration, settings and the route-error page', () =>
  screensOf(async ({ driver, click, check }) => {
    await click(byTitle('Outils'));
    await click(byTitle('Calibration'));
    await driver.wait(until.elementLocated(byTestId('calibration-screen')), PATIENCE_MS);
    await check('calibration-chips');
    await click(byText('Suivant'));
    await check('calibration-table');
    await click(byText('Sauvegarder'));
    await driver.wait(until.elementLocated(byTestId('calibration-missing')), PATIENCE_MS);
    await check('calibration-incomplete');
    await click(byText('Continuer la calibration'));
    await click(By.css('[aria-label="Retour"]'));
    await driver.wait(until.elementLocated(byTestId('main-screen')), PATIENCE_MS);

    await click(byTitle('Paramètres'));
    await driver.wait(until.elementLocated(byTestId('settings-screen')), PATIENCE_MS);
    const settingsScroll = 'return document.querySelector(".settings-screen main").scrollTop';
    for (const tab of await driver.findElements(By.css('[role="tab"]'))) {
      const name = (await tab.getText()).trim().toLowerCase();
      // The previous tab scrolled to its end: the next one opens at its top all the same.
      await driver.executeScript('const m = document.querySelector(".settings-screen main"); m.scrollTop = m.scrollHeight');
      await tab.click();
      assert.equal(await driver.executeScript(settingsScroll), 0, `the ${name} tab opens at its top`);
      await check(`settings-${name}`);
    }
    // Signing out shows the game's summary over the sign-in screen.
    await click(By.css('[aria-label="Se déconnecter"]'));
    await driver.wait(until.elementLocated(byTestId('auth-screen')), PATIENCE_MS);
    await driver.wait(until.elementLocated(byTestId('game-report')), PATIENCE_MS);
    await check('signed-out-summary');
    await click(By.css('[role="dialog"] [aria-label="Fermer"]'));

    await driver.executeScript(`history.pushState(null, '', '/nulle-part'); dispatchEvent(new PopStateEvent('popstate'));`);
    await driver.wait(until.elementLocated(byTestId('route-error')), PATIENCE_MS);
    await check('route-error');
  }));
