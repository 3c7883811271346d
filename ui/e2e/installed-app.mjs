// The app as the Debian package installs it: run by scripts/test-package with
// RAVOLINE_BIN=/usr/bin/ravoline after `apt-get install ./build/ravoline_…deb` (not part of the
// e2e/ folder's default run, whose tests use build/ravoline).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, appBinary, withApp, until, xWindows, PATIENCE_MS } from './harness.mjs';

test('the installed ravoline opens on the sign-in screen with its icon', async () => {
  assert.equal(appBinary, '/usr/bin/ravoline');
  await withApp(async (app) => {
    const { driver } = app;
    await driver.wait(until.elementLocated(By.css('[data-testid="auth-screen"]')), PATIENCE_MS);
    assert.equal(await driver.executeScript('return location.pathname'), '/auth');
    const button = await driver.findElement(By.xpath('//button[normalize-space()="Se connecter"]'));
    assert.ok(await button.isDisplayed());
    const [window] = xWindows().filter((w) => w.title === 'Ravoline');
    assert.ok(window?.icons.includes('32x32'), `the window has its icon (${window?.icons})`);
  });
});

test('the installed programs answer --version, --help and a command', () => {
  assert.match(execFileSync('/usr/bin/ravoline', ['--version'], { encoding: 'utf8' }), /^Ravoline \d+\.\d+\.\d+\n$/);
  assert.match(execFileSync('/usr/bin/ravoline-cli', ['--help'], { encoding: 'utf8' }), /^usage: ravoline-cli COMMAND/);
  const answer = execFileSync('/usr/bin/ravoline-cli', ['get_bias_spins_needed', '{"currentSpins":40}'], { encoding: 'utf8' });
  assert.equal(answer, '60\n');
});
