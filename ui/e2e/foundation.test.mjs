// The window, the embedded page, the bridge and the placement file, in the real app.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp, invokeFromPage, newDataHome, readPlacement, writePlacement } from './harness.mjs';

const screenSize = () => ({ width: 1280, height: 1024 }); // the Xvfb screen of scripts/run-e2e

test('the window opens titled Ravoline, centred at 380×520, and the bridge answers', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    assert.equal(await driver.getTitle(), 'Ravoline');
    const [width, height, x, y] = await driver.executeScript(
      'return [window.innerWidth, window.innerHeight, window.screenX, window.screenY]',
    );
    assert.deepEqual([width, height], [380, 520]);
    const screen = screenSize();
    assert.deepEqual([x, y], [(screen.width - 380) / 2, (screen.height - 520) / 2]);

    assert.deepEqual(await invokeFromPage(driver, 'get_bias_spins_needed', { currentSpins: 40 }), {
      ok: true,
      value: 60,
    });
    assert.deepEqual(await invokeFromPage(driver, 'nope', {}), { ok: false, error: 'command nope not found' });
    // A rejection leaves the app running.
    assert.equal((await invokeFromPage(driver, 'get_bias_spins_needed', { currentSpins: 250 })).value, 0);
    assert.deepEqual(await invokeFromPage(driver, 'set_always_on_top', { value: true }), { ok: true, value: null });
    assert.deepEqual(await invokeFromPage(driver, 'set_always_on_top', { value: false }), { ok: true, value: null });
  });
});

test('the page runs under its content-security policy', async () => {
  await withApp(async (app) => {
    const { driver } = app;
    // No 'unsafe-eval' in script-src: the policy reached the web view.
    assert.match(await driver.executeScript("try { eval('1'); return 'ran' } catch (e) { return String(e) }"), /EvalError/);
    const [status, policy] = await driver.executeAsyncScript(
      `const done = arguments[0];
       fetch('/assets/missing.js').then((r) => done([r.status, r.headers.get('content-security-policy')]));`,
    );
    assert.equal(status, 404);
    assert.match(policy, /^default-src 'self'; script-src .*; style-src .*; font-src .*; connect-src .*; img-src .*; frame-src 'none'$/);

    // An inline script does not run, and an image from another address is refused before it is fetched.
    const refused = await driver.executeAsyncScript(
      `const done = arguments[0];
       const directives = [];
       document.addEventListener('securitypolicyviolation', (e) => directives.push(e.violatedDirective));
       const script = document.createElement('script');
       script.textContent = 'window.__inlineScriptRan = true';
       document.body.append(script);
       const image = new Image();
       image.onerror = () => setTimeout(() => done({ ran: window.__inlineScriptRan === true, directives }), 100);
       image.src = 'https://example.org/ravoline.png';`,
    );
    assert.deepEqual(refused, { ran: false, directives: ['script-src-elem', 'img-src'] });
  });
});

test('closing writes the placement and the next start restores it', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, () => {});
  const screen = screenSize();
  assert.equal(
    readPlacement(dataHome),
    `{"x":${(screen.width - 380) / 2},"y":${(screen.height - 520) / 2},"width":380,"height":520}`,
  );

  writePlacement(dataHome, '{"height":560,"width":400,"x":40,"y":30}');
  const rect = await withApp({ dataHome }, (app) =>
    app.driver.executeScript('return [window.screenX, window.screenY, window.innerWidth, window.innerHeight]'),
  );
  assert.deepEqual(rect, [40, 30, 400, 560]);
  // Opening and closing without moving leaves the file as the window found it.
  assert.equal(readPlacement(dataHome), '{"x":40,"y":30,"width":400,"height":560}');
});

test('an invalid placement file leaves the window centred', async () => {
  const dataHome = newDataHome();
  writePlacement(dataHome, '{"x":10,"y":20,"width":-5,"height":520}');
  const rect = await withApp({ dataHome }, (app) => app.driver.executeScript('return [window.screenX, window.innerWidth]'));
  assert.deepEqual(rect, [(screenSize().width - 380) / 2, 380]);
});

test('page storage survives a restart and a page route reloads on the page', async () => {
  const dataHome = newDataHome();
  await withApp({ dataHome }, (app) => app.driver.executeScript("localStorage.setItem('quintar_probe', 'kept')"));

  await withApp({ dataHome }, async (app) => {
    assert.equal(await app.driver.executeScript("return localStorage.getItem('quintar_probe')"), 'kept');
    // A visitor without an account is on the sign-in route.
    await app.driver.get('ravoline://app/auth');
    assert.equal(await app.driver.executeScript('return document.title'), 'Ravoline');
    // Leaving the page's origin is refused: the view stays where it was.
    await app.driver.executeScript("location.href = 'file:///etc/hostname'");
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await app.driver.getCurrentUrl(), 'ravoline://app/auth');
  });
});
