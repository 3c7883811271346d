// Starts the real Ravoline app under WebKitWebDriver and hands the tests a selenium driver.
// Each app gets its own empty data folder (XDG_DATA_HOME) unless a test passes one to reuse.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, readdirSync } from 'node:fs';
import { randomUUID } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import net from 'node:net';
import { Builder, Capabilities, until, By } from 'selenium-webdriver';

export { By, until };

// How long a test waits for something that is sure to come (a page, a process, a text, a result). Waits follow
// the event and end as soon as it is there, so this costs a quick machine nothing; it is long because a loaded
// machine turns a second into ten.
export const PATIENCE_MS = 60000;

// Polls `check` (sync or async) until it answers true; fails with "<what> never came" after `timeoutMs`.
export async function waitUntil(what, check, timeoutMs = PATIENCE_MS, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`${what} never came (${timeoutMs} ms)`);
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

const root = resolve(import.meta.dirname, '../..');
export const appBinary = process.env.RAVOLINE_BIN ?? join(root, 'build/ravoline');
// The test-only X clients are built beside the app (in build/, also when the app under test is installed).
const testTool = (name) => join(root, 'build', name);

// The player's hands on the X display: `xInput('move', 123, 456)`, `xInput('key', 'space')`, `xInput('click')`.
export function xInput(...words) {
  execFileSync(testTool('x_input'), words.map(String));
}

// The shown top-level windows, bottom of the stack first: [{ title, icons: ['32x32', …] }].
export function xWindows() {
  return execFileSync(testTool('x_windows'), { encoding: 'utf8' })
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const [title, icons] = line.split('\t');
      return { title, icons: icons === 'none' ? [] : icons.split(',') };
    });
}

// What the screen shows of the window named `title`: { width, height, pixel(x, y) → [r, g, b] }.
export function xWindowImage(title) {
  const ppm = execFileSync(testTool('x_windows'), ['image', title], { maxBuffer: 64 * 1024 * 1024 });
  const [header, w, h] = ppm.toString('latin1', 0, 64).match(/^P6\n(\d+) (\d+)\n255\n/);
  const [width, height] = [Number(w), Number(h)];
  const at = (x, y) => header.length + (y * width + x) * 3;
  return { width, height, pixel: (x, y) => [...ppm.subarray(at(x, y), at(x, y) + 3)] };
}

// Another program's window over the whole screen, until `close()`.
export async function coverScreen() {
  const cover = spawn(testTool('x_event_recorder'), ['0', '0', '1280', '1024'], { stdio: ['ignore', 'pipe', 'ignore'] });
  await new Promise((done, fail) => {
    cover.stdout.on('data', (chunk) => String(chunk).includes('ready') && done());
    cover.once('exit', () => fail(new Error('x_event_recorder ended before its window was shown')));
  });
  return {
    async close() {
      cover.kill();
      await exited(cover);
    },
  };
}

// Another application's window at a known place on the X display (the casino's page, say): `events` are the
// lines it reports ("press 1 20 30 0", see tests/tools/x_event_recorder.cpp), each with the time it arrived.
export async function openRecorderWindow(x, y, width, height) {
  const child = spawn(testTool('x_event_recorder'), [x, y, width, height].map(String), { stdio: ['ignore', 'pipe', 'inherit'] });
  const events = [];
  let partial = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const lines = (partial + chunk).split('\n');
    partial = lines.pop();
    const at = performance.now();
    for (const line of lines) events.push({ line, at });
  });
  const deadline = Date.now() + PATIENCE_MS;
  while (!events.some((e) => e.line === 'ready')) {
    if (Date.now() > deadline || child.exitCode !== null) throw new Error('the recorder window did not open');
    await new Promise((r) => setTimeout(r, 20));
  }
  return {
    events,
    async close() {
      child.kill();
      await exited(child);
    },
  };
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

function exited(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => child.once('exit', done));
}

// Processes started for one app (the app and its web and network processes) carry its tag, as
// does the driver that started them (`except`).
function processesTagged(tag, except) {
  const needle = `RAVOLINE_E2E_TAG=${tag}`;
  return readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(needle);
      } catch {
        return false; // gone already, or not ours to read
      }
    })
    .map(Number)
    .filter((pid) => pid !== except);
}

// One of them by its process name (the kernel keeps the first 15 characters of it).
function taggedProcess(tag, except, name) {
  return processesTagged(tag, except).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'latin1').trim() === name.slice(0, 15);
    } catch {
      return false;
    }
  });
}

// A restart on the same data folder must not meet the previous app's processes still holding it.
async function waitUntilGone(tag, except, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (processesTagged(tag, except).length > 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  for (const pid of processesTagged(tag, except)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already ended
    }
  }
}

// Opens the app on its page and waits until the page has loaded.
export async function startApp({ dataHome = newDataHome(), env = {} } = {}) {
  const port = await freePort();
  const tag = randomUUID();
  // The driver drops the app's standard error: a shell in front of the app keeps it in a file.
  const stderrFile = join(mkdtempSync(join(tmpdir(), 'ravoline-e2e-stderr-')), 'ravoline.log');
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, RAVOLINE_E2E_TAG: tag, RAVOLINE_E2E_STDERR: stderrFile, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverErrors = '';
  driverProcess.stderr.on('data', (chunk) => (driverErrors += chunk));
  await waitForPort(port, PATIENCE_MS);

  const capabilities = new Capabilities();
  capabilities.setBrowserName('Ravoline');
  capabilities.set('webkitgtk:browserOptions', {
    binary: '/bin/sh',
    args: ['-c', 'exec "$0" "$@" 2>>"$RAVOLINE_E2E_STDERR"', appBinary, '--automation'],
  });
  const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
  await driver.wait(async () => (await driver.executeScript('return document.readyState')) === 'complete', PATIENCE_MS);
  // The tests' asynchronous scripts (a run of spins, a cloud call) get as long as any other wait.
  await driver.manage().setTimeouts({ script: PATIENCE_MS });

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
        await waitUntilGone(tag, driverProcess.pid, PATIENCE_MS);
        driverProcess.kill();
        await exited(driverProcess);
      }
    },
    driverErrors: () => driverErrors,
    // What the app wrote on its standard error so far.
    appErrors: () => (existsSync(stderrFile) ? readFileSync(stderrFile, 'utf8') : ''),
    // The app's process id, while it runs.
    pid: () => taggedProcess(tag, driverProcess.pid, 'ravoline'),
    // The id of the web process that runs the page, while it runs.
    webProcessPid: () => taggedProcess(tag, driverProcess.pid, 'WebKitWebProcess'),
  };
}

// Runs `body(app)` in a freshly started app (`startApp`'s options first, when given) and quits the app after,
// whatever the body did; answers the body's value. A body that ends the app itself may quit it first.
export async function withApp(options, body) {
  if (typeof options === 'function') [options, body] = [{}, options];
  const app = await startApp(options);
  let value;
  try {
    value = await body(app);
  } catch (error) {
    await app.quit().catch(() => {}); // the body's fault is the one to report
    throw error;
  }
  await app.quit();
  return value;
}

// Resolves with the milliseconds it took process `pid` to end, or rejects after timeoutMs.
export async function timeUntilExit(pid, timeoutMs) {
  const started = performance.now();
  while (existsSync(`/proc/${pid}`) && !readFileSync(`/proc/${pid}/stat`, 'latin1').includes(') Z ')) {
    if (performance.now() - started > timeoutMs) throw new Error(`process ${pid} still runs after ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 10));
  }
  return performance.now() - started;
}

// Calls a native command through the page's own bridge and returns {ok, value} or {ok:false, error}.
// WebDriver's own transport does not keep the order of object keys: use invokeAsTextFromPage to see it.
export function invokeFromPage(driver, name, args) {
  return driver.executeAsyncScript(
    `const [name, args, done] = arguments;
     window.__ravolineBridge.invoke(name, args)
       .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    name,
    args,
  );
}

// The same call, with the answer as the page's JSON.stringify writes it (keys in the order received).
export function invokeAsTextFromPage(driver, name, args) {
  return driver.executeAsyncScript(
    `const [name, args, done] = arguments;
     window.__ravolineBridge.invoke(name, args)
       .then((value) => done(JSON.stringify(value)), (error) => done('rejected: ' + error));`,
    name,
    args,
  );
}
