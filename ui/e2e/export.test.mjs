// "Export CSV" in the real window: GTK's save dialog opens on the download folder with the file name of the
// day, Enter saves there, and the screen says where the file went.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By, withApp, until, xInput, PATIENCE_MS } from './harness.mjs';
import { signUp } from './main-screen.mjs';

test('"Export CSV" saves the history through the save dialog and says where', async () => {
  // A home of its own, with no configured download folder: the dialog opens on the home folder.
  const home = mkdtempSync(join(tmpdir(), 'ravoline-home-'));
  await withApp({ env: { HOME: home, XDG_CONFIG_HOME: join(home, '.config') } }, async (app) => {
    const { driver } = app;
    const click = async (locator) => (await driver.wait(until.elementLocated(locator), PATIENCE_MS)).click();
    await signUp(driver, 'joueur@example.org');
    for (const n of [5, 20]) await click(By.css(`.table [data-number="${n}"]`));

    await click(By.css('[title="Outils"]'));
    await click(By.css('[title="Export CSV"]'));
    const name = `ravoline_export_${new Date().toISOString().slice(0, 10)}.csv`;
    const notice = await driver.wait(async () => {
      // The dialog takes a moment to open; Enter accepts the offered name once it has.
      xInput('key', 'Return');
      await new Promise((r) => setTimeout(r, 500));
      const found = await driver.findElements(By.css('[data-testid="export-notice"] span'));
      return found.length > 0 ? found[0] : null;
    }, PATIENCE_MS, 'the export was not confirmed on screen');
    assert.equal(await notice.getText(), `Export enregistré : ${join(home, name)}`);
    assert.deepEqual(readdirSync(home).filter((f) => f.endsWith('.csv')), [name]);
    assert.equal(
      readFileSync(join(home, name), 'utf8'),
      // Nothing enabled: both spins observed, the balance untouched.
      '\uFEFFSpin,Numéro,Couleur,Numéros misés,Mise totale (€),Résultat,Solde (€)\n2,20,Noir,,"0,00",OBSERVÉ,"300,00"\n1,5,Rouge,,"0,00",OBSERVÉ,"300,00"\n',
    );
  });
});
