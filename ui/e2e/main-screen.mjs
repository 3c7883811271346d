// What the end-to-end tests and the window benchmark do on the main screen as a player would.
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, until, PATIENCE_MS } from './harness.mjs';

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);
export const waitFor = (driver, id, timeoutMs = PATIENCE_MS) => driver.wait(until.elementLocated(byTestId(id)), timeoutMs);
export const button = (driver, label) => driver.findElement(By.xpath(`//button[normalize-space()="${label}"]`));
export const text = async (driver, id) => (await driver.findElement(byTestId(id))).getText();
export const cell = (driver, n) => driver.findElement(By.css(`.table [data-number="${n}"]`));
export const historyStrip = async (driver) =>
  Promise.all((await driver.findElements(By.css('[data-testid="history"] .ball'))).map((ball) => ball.getText()));

// Read in one script, so an element re-rendered meanwhile cannot go stale between finding and reading.
export const textOf = (driver, id) =>
  driver.executeScript('const el = document.querySelector(`[data-testid="${arguments[0]}"]`); return el ? el.innerText : null', id);

/**
 * Clicks an element after bringing it to the middle of its scrolling box: the driver scrolls the window,
 * not a dialog's scrolling body.
 */
export async function clickInView(driver, element) {
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  await element.click();
}

/** Creates an account on the sign-up form and waits for the main screen. */
export async function signUp(driver, email, password = 'roulette-36') {
  await waitFor(driver, 'auth-screen');
  await button(driver, 'Créer un compte').click();
  await waitFor(driver, 'signup-form');
  await driver.findElement(By.id('auth-signup-email')).sendKeys(email);
  await driver.findElement(By.id('auth-signup-password')).sendKeys(password);
  await driver.findElement(By.id('auth-signup-confirm')).sendKeys(password, Key.ENTER);
  await waitFor(driver, 'main-screen');
}

/**
 * A new game whose stop limits a long run does not reach: SNIPER stakes on simulated spins, and a stop
 * pauses play, which ends a simulation.
 */
export async function startGameWithoutStops(driver) {
  // Opened before the account's log is, the dialog knows no table and asks for a new one's name.
  await waitFor(driver, 'table-button');
  await button(driver, '▶ Démarrer').click();
  for (const [field, value] of [
    ['stopGain', '1000000'],
    ['stopLoss', '-1000000'],
  ]) {
    const input = await driver.findElement(By.css(`[data-field="${field}"]`));
    await input.clear();
    await input.sendKeys(value);
  }
  await button(driver, 'Valider & démarrer').click();
  await closeGameSummary(driver);
}

/**
 * Closes the summary of the game a new game just ended, when one is shown. The start dialog closes once the table
 * chosen is open, and the summary comes with it.
 */
/** A game of `capital` € at 1 € a chip on "Douzaine Or", its stops out of reach: every spin moves money. */
export async function startDouzaineOrGame(driver, capital) {
  await button(driver, '▶ Démarrer').click();
  for (const [field, value] of [['capital', String(capital)], ['stopGain', '100000'], ['stopLoss', '-100000']]) {
    const input = await driver.findElement(By.css(`[data-field="${field}"]`));
    await input.clear();
    await input.sendKeys(value);
  }
  await clickInView(driver, await driver.findElement(By.css('[data-chip="3"]')));
  await button(driver, 'Valider & démarrer').click();
  const card = await methodCard(driver, 'Douzaine Or');
  await card.findElement(By.css('[role="switch"]')).click();
}

export async function closeGameSummary(driver) {
  await driver.wait(async () => (await driver.findElements(By.css('[role="dialog"][aria-label="Démarrer une partie"]'))).length === 0, PATIENCE_MS);
  const shown = await driver.findElements(By.xpath('//*[@role="dialog"][.//*[@data-testid="game-report"]]//button[normalize-space()="Fermer"]'));
  for (const close of shown) await close.click();
}

/** Types a value in a field of the loss-management panel ("Outils", "Gestion Pertes") and closes it. */
export async function setLossLimit(driver, label, value) {
  await driver.findElement(By.css('[title="Outils"]')).click();
  await driver.findElement(By.css('[title="Gestion Pertes"]')).click();
  const field = await driver.findElement(By.xpath(`//label[contains(., "${label}")]/input[@type="number"]`));
  // Typed over the selected value: a field emptied first is refused on its own.
  await driver.executeScript('arguments[0].select()', field);
  await field.sendKeys(String(value), Key.TAB);
  await driver.findElement(By.css('[role="dialog"] [aria-label="Fermer"]')).click();
}

/** SNIPER's automatic mode off ("AUTO-BET" to "MANUAL"), so that only the methods a test enables play. */
export async function sniperManual(driver) {
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Sniper"]')).click();
  await button(driver, 'AUTO-BET').click();
  await driver.wait(async () => (await textOf(driver, 'sniper-auto'))?.trim() === 'MANUAL', PATIENCE_MS);
}

/** Pages through the fixed-method view to the card of a method. */
export async function methodCard(driver, name) {
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Méthodes"]')).click();
  const next = await driver.findElement(By.css('[aria-label="Page suivante"]'));
  for (;;) {
    const cards = await driver.findElements(By.css(`[data-method="${name}"]`));
    if (cards.length > 0) return cards[0];
    assert.equal(await next.isEnabled(), true, `${name} not found in the fixed-method view`);
    // The pages' arrows may lie at the bottom edge of the screen's scrolling area, which the driver does not scroll.
    await clickInView(driver, next);
  }
}

// Runs one operation of the embedded cloud's test hook (ui/cloud/index.ts) in the page.
export function cloudHook(driver, operation, ...args) {
  return driver.executeAsyncScript(
    `const [operation, args, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
     Promise.resolve(window.__ravolineLocalCloud[operation](...args))
       .then((value) => done({ ok: true, value: value ?? null }), (error) => done({ ok: false, error: String(error.code ?? error) }));`,
    operation,
    args,
  );
}

// A new account, signed in; the page is reloaded onto the main screen. Resolves with its uid.
export async function newAccount(driver, email, password = 'roulette-36') {
  await driver.wait(() => driver.executeScript('return !!window.__ravolineLocalCloud'), PATIENCE_MS);
  const account = await cloudHook(driver, 'createAccount', email, password);
  if (!account.ok) throw new Error(`createAccount ${email}: ${account.error}`);
  return account.value;
}
