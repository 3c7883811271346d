// Addresses outside the page open in the system browser (https only); the window stays on its page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, chmodSync, existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { withApp, newDataHome, By, until, PATIENCE_MS, waitUntil } from './harness.mjs';

// A stand-in system browser registered for https in the app's own data folder: it notes each address.
function installFakeBrowser(dataHome) {
  const opened = join(dataHome, 'opened.txt');
  const script = join(dataHome, 'fake-browser.sh');
  writeFileSync(script, `#!/bin/sh\necho "$1" >> '${opened}'\n`);
  chmodSync(script, 0o755);
  const applications = join(dataHome, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n`,
  );
  writeFileSync(
    join(applications, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n',
  );
  return () => (existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n') : []);
}

// `opens`: an address the element opens by window.open from its click handler (the policy refuses inline
// handlers, so the handler is added from here).
async function clickOn(driver, html, opens = null) {
  await driver.executeScript(
    `const holder = document.createElement('div');
     holder.id = 'probe';
     holder.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff;font-size:24px';
     holder.innerHTML = arguments[0];
     const opens = arguments[1];
     if (opens) holder.firstElementChild.addEventListener('click', () => window.open(opens, '_blank'));
     document.getElementById('probe')?.remove();
     document.body.appendChild(holder);`,
    html,
    opens,
  );
  await driver.findElement(By.css('#probe > *')).click();
}

test('https links open in the system browser, other addresses are refused', async () => {
  const dataHome = newDataHome();
  const openedAddresses = installFakeBrowser(dataHome);
  await withApp({ dataHome, env: { XDG_CONFIG_HOME: join(dataHome, 'config') } }, async (app) => {
    const { driver } = app;
    // The frame sends a visitor to the sign-in screen first: the page's address is the one it settles on.
    await driver.wait(until.elementLocated(By.css('[data-testid="auth-screen"]')), PATIENCE_MS);
    const page = await driver.getCurrentUrl();
    const opened = (address) => waitUntil(`the browser on ${address}`, () => openedAddresses().includes(address));
    await clickOn(driver, `<a href="https://example.org/signup" target="_blank">lien</a>`);
    await opened('https://example.org/signup');
    await clickOn(driver, `<a href="http://example.org/plain">http</a>`);
    await waitUntil('the refusal', () => app.appErrors().includes('refused to open http://example.org/plain'));
    // The page's own way: window.open from a click handler.
    await clickOn(driver, `<button>bouton</button>`, 'https://example.org/terms');
    await opened('https://example.org/terms');
    assert.deepEqual(openedAddresses(), ['https://example.org/signup', 'https://example.org/terms']);
    assert.equal(await driver.getCurrentUrl(), page);
  });
});
