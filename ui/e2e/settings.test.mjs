// The settings screen in the real window with a local account: the profile after a restart, the
// password change, a short game in the statistics, the daily objective's slider, the way to the
// calibration screen, and the account deletion. Screenshots of each tab go to build/screens/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, newDataHome, withApp, PATIENCE_MS } from './harness.mjs';
import { saveScreenshots } from './layout.mjs';
import { button, byTestId, cell, clickInView, closeGameSummary, waitFor } from './main-screen.mjs';

const EMAIL = 'parieur@example.org';
const FIRST_PASSWORD = 'roulette-36';
const NEW_PASSWORD = 'zero-vert-37';

const tab = (driver, name) => driver.findElement(By.xpath(`//button[@role="tab" and normalize-space()="${name}"]`));
// Read in one script, so a re-rendered element cannot go stale between finding and reading.
const text = (driver, id) =>
  driver.executeScript('const el = document.querySelector(`[data-testid="${arguments[0]}"]`); return el ? el.innerText.trim() : null', id);
const waitForText = (driver, id, expected) =>
  driver.wait(async () => (await text(driver, id)) === expected, PATIENCE_MS, `${id} never read "${expected}"`);

async function typeInto(driver, id, value) {
  const field = await driver.findElement(By.id(id));
  await field.clear();
  await field.sendKeys(value);
}

/** A new local account, signed in; resolves with its uid. */
async function signUp(driver) {
  await waitFor(driver, 'auth-screen');
  const created = await driver.executeAsyncScript(
    `const [email, password, done] = arguments;
     window.__ravolineLocalCloud.createAccount(email, password).then((uid) => done({ uid }), (e) => done({ error: e.code }));`,
    EMAIL,
    FIRST_PASSWORD,
  );
  assert.ok(created.uid, created.error);
  await driver.navigate().refresh();
  await waitFor(driver, 'main-screen');
  return created.uid;
}

async function signIn(driver, password) {
  await typeInto(driver, 'auth-email', EMAIL);
  await typeInto(driver, 'auth-password', password);
  await button(driver, 'Se connecter').click();
}

async function openSettings(driver) {
  await driver.findElement(By.css('[aria-label="Paramètres"]')).click();
  await waitFor(driver, 'settings-screen');
}

/** Starts a game of 300 € at 1 € a chip, or closes the running one by starting the next (its summary closed). */
async function startGame(driver) {
  await closeGameSummary(driver);
  await button(driver, '▶ Démarrer').click();
  const capital = await driver.findElement(By.css('[data-field="capital"]'));
  await capital.clear();
  await capital.sendKeys('300');
  await clickInView(driver, await driver.findElement(By.css('[data-chip="3"]')));
  await button(driver, 'Valider & démarrer').click();
  await closeGameSummary(driver);
  await driver.wait(async () => (await text(driver, 'balance')) === '300,00', PATIENCE_MS);
}

async function enableMethod(driver, name) {
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Méthodes"]')).click();
  const next = await driver.findElement(By.css('[aria-label="Page suivante"]'));
  for (;;) {
    const cards = await driver.findElements(By.css(`[data-method="${name}"]`));
    if (cards.length > 0) return cards[0].findElement(By.css('[role="switch"]')).click();
    await next.click();
  }
}

/** Game summaries of 12, 9 and 8 days ago, written as the cloud's owner would. */
async function seedEarlierGames(driver, uid) {
  const done = await driver.executeAsyncScript(`
    const [uid, done] = arguments;
    const cloud = window.__ravolineLocalCloud;
    const day = 86400000;
    Promise.all([[12, -8.5], [9, 14], [8, -3]].map(([ago, profit], i) =>
      cloud.seedDoc('users/' + uid + '/sessions/earlier' + i,
        { profit, pnl: profit, spins: 20 + i, capitalStart: 300, createdAt: new Date(Date.now() - ago * day) })))
      .then(() => done(true), (error) => done(String(error)));`, uid);
  assert.equal(done, true);
}

/** Screenshots of the shown tab at both window sizes; the stats tab also scrolled to its end. */
/** A tab at both sizes from its top; the statistics tab also one, two and three screens down. */
function screenshots(driver, name) {
  const scrolledTo = (screensDown) =>
    `const m = document.querySelector('.settings-screen main'); m.scrollTop = m.clientHeight * ${screensDown}`;
  const parts = name === 'stats' ? [1, 2, 3].map((part) => [`settings-${name}-${part}`, scrolledTo(part)]) : [];
  return saveScreenshots(driver, [[`settings-${name}`, scrolledTo(0)], ...parts]);
}

test('settings: profile, password, a game in the statistics, the daily objective, calibration, deletion', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    const uid = await signUp(driver);

    // A short game, closed by starting the next one: its summary goes to the cloud.
    await startGame(driver);
    await enableMethod(driver, 'Douzaine Or');
    await cell(driver, 20).click();
    await driver.wait(async () => (await text(driver, 'balance')) === '287,00', PATIENCE_MS);
    await cell(driver, 5).click();
    await driver.wait(async () => (await text(driver, 'balance')) === '331,00', PATIENCE_MS);
    await startGame(driver);

    await openSettings(driver);
    await screenshots(driver, 'compte');

    // The display name.
    await typeInto(driver, 'settings-name', 'Ana la Parieuse');
    await button(driver, 'Sauvegarder').click();
    await waitForText(driver, 'settings-success', 'Profil mis à jour avec succès');

    // The password: a mismatch first, then the change.
    await button(driver, 'Changer le mot de passe').click();
    await typeInto(driver, 'settings-current', FIRST_PASSWORD);
    await typeInto(driver, 'settings-new', NEW_PASSWORD);
    await typeInto(driver, 'settings-confirm', 'autre-chose');
    await button(driver, 'Confirmer').click();
    await waitForText(driver, 'settings-error', 'Les mots de passe ne correspondent pas');
    await typeInto(driver, 'settings-confirm', NEW_PASSWORD);
    await button(driver, 'Confirmer').click();
    await waitForText(driver, 'settings-success', 'Mot de passe modifié avec succès');
    assert.equal((await driver.findElements(byTestId('password-form'))).length, 0);

    await tab(driver, 'Affiliation').click();
    await driver.wait(async () => /^QV[0-9A-Z]{6}$/.test((await text(driver, 'referral-code')) ?? ''), PATIENCE_MS);
    assert.equal(await driver.findElement(By.id('settings-referral-link')).getAttribute('value'), 'Lien pas encore disponible');
    assert.equal(await text(driver, 'withdraw'), 'Retirer 0,00€ (min. 50€)');
    assert.equal(await driver.findElement(byTestId('withdraw')).isEnabled(), false);
    await screenshots(driver, 'affiliation');

    // The game in the cards and in "Historique récent"; 300 € at 8 % is an objective of 24 €.
    await tab(driver, 'Stats').click();
    await driver.wait(async () => (await driver.findElements(byTestId('recent-entry'))).length === 1, PATIENCE_MS);
    assert.match(await text(driver, 'recent-entry'), /^\d\d\/\d\d\/\d{4} \d\d:\d\d\s+2 spins\s+\+31,00€$/);
    assert.deepEqual(
      await Promise.all(['stats-won', 'stats-lost', 'stats-rate', 'stats-streak'].map((id) => text(driver, id))),
      ['1', '0', '100%', '1'],
    );
    await waitForText(driver, 'day-objective', 'Objectif: +24€');
    assert.equal(await text(driver, 'day-stop-loss'), 'Stop-Loss: -45€');
    assert.equal(await text(driver, 'day-result'), '+31,00€');
    assert.match(await text(driver, 'day-status'), /^Objectif atteint !/);
    assert.equal(await text(driver, 'chart-empty'), 'Pas assez de données\nJouez quelques sessions pour voir vos statistiques');

    // The gain slider, moved with the keyboard from 8 % to 15 %: 45 € to reach.
    await button(driver, 'Configurer').click();
    const slider = await driver.findElement(By.id('settings-gain-pct'));
    for (let i = 0; i < 7; i++) await slider.sendKeys(Key.ARROW_RIGHT);
    await waitForText(driver, 'gain-amount', '= +45€/jour');
    assert.equal(await text(driver, 'day-objective'), 'Objectif: +45€');
    assert.equal(await text(driver, 'day-status'), "Encore 14,00€ pour atteindre l'objectif");
    assert.equal(await driver.executeScript("return localStorage.getItem('rv_daily_gain_pct')"), '15');
    await screenshots(driver, 'stats');

    // The calibration screen from the tab, and back.
    await button(driver, 'Ouvrir la calibration').click();
    await waitFor(driver, 'calibration-screen');
    await driver.findElement(By.css('[data-testid="calibration-screen"] [aria-label="Retour"]')).click();
    await waitFor(driver, 'settings-screen');

    // Three earlier games on other days draw the chart (the tab reads the games when it opens).
    await seedEarlierGames(driver, uid);
    await driver.findElement(By.css('[aria-label="Retour"]')).click();
    await openSettings(driver);
    await tab(driver, 'Stats').click();
    await waitFor(driver, 'line-chart');
    assert.equal((await driver.findElements(byTestId('recent-entry'))).length, 4);
    await screenshots(driver, 'stats-chart');
  });

  await withApp({ dataHome }, async (app) => {
    const { driver } = app;
    await waitFor(driver, 'main-screen');
    await openSettings(driver);
    await driver.wait(async () => (await driver.findElement(By.id('settings-name')).getAttribute('value')) === 'Ana la Parieuse', PATIENCE_MS);

    // Signed out, the new password signs in.
    await driver.findElement(By.css('[aria-label="Se déconnecter"]')).click();
    await waitFor(driver, 'auth-screen');
    await signIn(driver, NEW_PASSWORD);
    await waitFor(driver, 'main-screen');

    // Deletion: a wrong password is refused, the right one deletes and shows the sign-in screen.
    await openSettings(driver);
    await button(driver, 'Supprimer mon compte').click();
    await waitFor(driver, 'delete-dialog');
    await typeInto(driver, 'settings-delete-password', 'pas-le-bon');
    await button(driver, 'Supprimer définitivement').click();
    await waitForText(driver, 'delete-error', 'Mot de passe incorrect');
    await screenshots(driver, 'delete');
    await typeInto(driver, 'settings-delete-password', NEW_PASSWORD);
    await button(driver, 'Supprimer définitivement').click();
    await waitFor(driver, 'auth-screen');
    assert.equal(await driver.executeScript('return location.pathname'), '/auth');

    await signIn(driver, NEW_PASSWORD);
    await waitForText(driver, 'auth-error', 'Email ou mot de passe incorrect');
  });
});
