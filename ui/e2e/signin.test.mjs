// The frame and the sign-in screen in the real window, against the embedded LocalCloud.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, newDataHome, withApp, until, PATIENCE_MS } from './harness.mjs';

const EMAIL = 'ana@example.org';
const PASSWORD = 'correct-horse';

const byTestId = (id) => By.css(`[data-testid="${id}"]`);
const waitFor = (driver, id) => driver.wait(until.elementLocated(byTestId(id)), PATIENCE_MS);
const path = (driver) => driver.executeScript('return location.pathname');
const button = (driver, text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));

// Runs one operation of the embedded cloud's test hook (ui/cloud/index.ts) in the page.
function cloudHook(driver, operation, ...args) {
  return driver.executeAsyncScript(
    `const [operation, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     Promise.resolve(window.__ravolineLocalCloud[operation](...args))
       .then((value) => done({ ok: true, value: value ?? null }), (error) => done({ ok: false, error: error.code }));`,
    operation,
    args,
  );
}

async function signInThroughForm(driver, password) {
  const email = await driver.findElement(By.id('auth-email'));
  await email.clear();
  await email.sendKeys(EMAIL);
  const field = await driver.findElement(By.id('auth-password'));
  await field.clear();
  await field.sendKeys(password);
  await button(driver, 'Se connecter').click();
}

test('a fresh start goes to "/auth"; an account made in the page lands on "/" and stays signed in after a restart', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    assert.equal(await path(driver), '/auth');

    await button(driver, 'Créer un compte').click();
    await waitFor(driver, 'signup-form');
    await driver.findElement(By.id('auth-signup-email')).sendKeys(` ${EMAIL} `);
    await driver.findElement(By.id('auth-signup-password')).sendKeys(PASSWORD);
    await driver.findElement(By.id('auth-signup-confirm')).sendKeys(PASSWORD, Key.ENTER);

    const account = await waitFor(driver, 'main-account');
    assert.equal(await account.getText(), EMAIL);
    assert.equal(await path(driver), '/');
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    assert.equal(await (await waitFor(driver, 'main-account')).getText(), EMAIL);
    assert.equal(await path(driver), '/');
  });
});

test('a wrong password shows "Email ou mot de passe incorrect"; the right one lands on "/"', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    assert.equal((await cloudHook(driver, 'createAccount', EMAIL, PASSWORD)).ok, true);
    assert.equal((await cloudHook(driver, 'signOut')).ok, true);

    await signInThroughForm(driver, 'not-the-password');
    const banner = await waitFor(driver, 'auth-error');
    assert.equal(await banner.getText(), 'Email ou mot de passe incorrect');
    assert.equal(await path(driver), '/auth');

    await signInThroughForm(driver, PASSWORD);
    await waitFor(driver, 'main-screen');
    assert.equal(await path(driver), '/');
  });
});

test('admin/settings with maintenance true puts "Maintenance en cours" over the main screen until cleared', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    await cloudHook(driver, 'createAccount', EMAIL, PASSWORD);
    assert.deepEqual(await cloudHook(driver, 'seedDoc', 'admin/settings', { maintenance: true }), { ok: true, value: null });

    // A reload restores the sign-in, reads the flag, and the sign-in screen moves on to "/".
    await driver.navigate().refresh();
    const card = await waitFor(driver, 'maintenance-card');
    assert.match(await card.getText(), /Maintenance en cours/);
    assert.match(await card.getText(), /Ravoline est temporairement indisponible\. Veuillez réessayer dans quelques minutes\./);
    assert.equal(await path(driver), '/');

    // Clearing the flag lifts the card at the next check: the page becoming visible again.
    await cloudHook(driver, 'seedDoc', 'admin/settings', { maintenance: false });
    await driver.executeScript("document.dispatchEvent(new Event('visibilitychange'))");
    await driver.wait(async () => (await driver.findElements(byTestId('maintenance-card'))).length === 0, PATIENCE_MS);
    await waitFor(driver, 'main-screen');
  });
});

test('navigation stays in the page, a reload keeps the route, an unknown path shows the route error', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    await waitFor(driver, 'auth-screen');
    await cloudHook(driver, 'createAccount', EMAIL, PASSWORD);
    await driver.navigate().refresh();
    await waitFor(driver, 'main-screen');

    await driver.executeScript('window.__navigationProbe = true');
    // The main screen's gear button.
    await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
    await waitFor(driver, 'settings-screen');
    assert.equal(await path(driver), '/settings');
    assert.equal(await driver.executeScript('return window.__navigationProbe === true'), true); // no reload

    await driver.navigate().refresh();
    await waitFor(driver, 'settings-screen');
    assert.equal(await path(driver), '/settings');

    await driver.navigate().back();
    await waitFor(driver, 'main-screen');

    await driver.get('ravoline://app/nope');
    const error = await waitFor(driver, 'route-error');
    assert.equal(await error.findElement(By.css('h1')).getText(), '404');
    assert.equal(await error.findElement(By.css('p')).getText(), 'Page introuvable: /nope');
  });
});
