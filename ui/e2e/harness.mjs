// Starts the real Ravoline app under WebKitWebDriver and hands the tests a selenium driver.
// Each app gets its own empty data folder (XDG_DATA_HOME) unless a test passes one to reuse.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import { Builder, Capabilities, until, By } from 'selenium-webdriver';

export { By, until };

const root = resolve(import.meta.dirname, '../..');
export const appBinary = process.env.RAVOLINE_BIN ?? join(root, 'build/ravoline');
const inputTool = join(appBinary, '..', 'x_input');

// The player's hands on the X display: `xInput('move', 123, 456)`, `xInput('key', 'space')`, `xInput('click')`.
export function xInput(...words) {
  execFileSync(inputTool, words.map(String));
}

function freePort() {
  return new Promise((done, fail) => {
    const server = net.createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const open = await new Promise((done) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        done(true);
      });
      socket.once('error', () => done(false));
    });
    if (open) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}`);
}

export function newDataHome() {
  return mkdtempSync(join(tmpdir(), 'ravoline-e2e-'));
}

export function placementFile(dataHome) {
  return join(dataHome, 'quintar', 'window_position.json');
}

export function writePlacement(dataHome, text) {
  mkdirSync(join(dataHome, 'quintar'), { recursive: true });
  writeFileSync(placementFile(dataHome), text);
}

export function readPlacement(dataHome) {
  const file = placementFile(dataHome);
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

// Opens the app on its page and waits until the page has loaded.
export async function startApp({ dataHome = newDataHome(), env = {} } = {}) {
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverErrors = '';
  driverProcess.stderr.on('data', (chunk) => (driverErrors += chunk));
  await waitForPort(port, 10000);

  const capabilities = new Capabilities();
  capabilities.setBrowserName('Ravoline');
  capabilities.set('webkitgtk:browserOptions', { binary: appBinary, args: ['--automation'] });
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', 10000);

  let ended = false;
  return {
    driver,
    dataHome,
    // Ends the WebDriver session, which closes the app's window and ends its process.
    async quit() {
      if (ended) return;
      ended = true;
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
        await new Promise((r) => driverProcess.once('exit', r));
      }
    },
    driverErrors: () => driverErrors,
  };
}

// Calls a native command through the page's own bridge and returns {ok, value} or {ok:false, error}.
export function invokeFromPage(driver, name, args) {
  return driver.executeAsyncScript(
    `const [name, args, done] = arguments;
     window.__ravolineBridge.invoke(name, args)
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    name,
    args,
  );
}
