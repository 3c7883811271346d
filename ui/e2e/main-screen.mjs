// What the end-to-end tests and the window benchmark do on the main screen as a player would.
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { By, until } from './harness.mjs';

export const byTestId = (id) => By.css(`[data-testid="${id}"]`);
export const waitFor = (driver, id) => driver.wait(until.elementLocated(byTestId(id)), 15000);
export const button = (driver, text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));

// Read in one script, so an element re-rendered meanwhile cannot go stale between finding and reading.
export const textOf = (driver, id) =>
  driver.executeScript('const el = document.querySelector(`[data-testid="${arguments[0]}"]`); return el ? el.innerText : null', id);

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

/** Pages through the fixed-method view to the card of a method. */
export async function methodCard(driver, name) {
  await driver.findElement(By.xpath('//button[@role="tab" and normalize-space()="Méthodes"]')).click();
  const next = await driver.findElement(By.css('[aria-label="Page suivante"]'));
  for (;;) {
    const cards = await driver.findElements(By.css(`[data-method="${name}"]`));
    if (cards.length > 0) return cards[0];
    assert.equal(await next.isEnabled(), true, `${name} not found in the fixed-method view`);
    await next.click();
  }
}
