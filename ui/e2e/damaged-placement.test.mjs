// Starts on a damaged placement file: each start reaches the sign-in screen, the window centred at its
// default size (a broken text is covered by foundation.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, symlinkSync } from 'node:fs';
import { dirname } from 'node:path';
import { newDataHome, placementFile, withApp, writePlacement } from './harness.mjs';
import { waitFor } from './main-screen.mjs';

const valid = '{"x":40,"y":30,"width":400,"height":560}';

// Each row damages a fresh data folder's placement file.
const placements = [
  ['twenty MiB of "["', (home) => writePlacement(home, '['.repeat(20 << 20))],
  ['a valid placement padded past 64 KiB', (home) => writePlacement(home, valid + ' '.repeat(64 * 1024))],
  ['bytes that are not UTF-8', (home) => writePlacement(home, Buffer.from([0x7b, 0xff, 0xfe, 0x22, 0x78]))],
  ['a named pipe', (home) => makeIn(home, (file) => execFileSync('mkfifo', [file]))],
  ['a folder', (home) => makeIn(home, (file) => mkdirSync(file))],
  ['a link to /dev/zero', (home) => makeIn(home, (file) => symlinkSync('/dev/zero', file))],
];

function makeIn(home, make) {
  mkdirSync(dirname(placementFile(home)), { recursive: true });
  make(placementFile(home));
}

for (const [what, damage] of placements) {
  test(`a placement file holding ${what}: the window opens centred at its default size`, async () => {
    const dataHome = newDataHome();
    damage(dataHome);
    await withApp({ dataHome }, async (app) => {
      await waitFor(app.driver, 'auth-screen');
      const rect = await app.driver.executeScript(
        'return [window.screenX, window.screenY, window.innerWidth, window.innerHeight]',
      );
      assert.deepEqual(rect, [(1280 - 380) / 2, (1024 - 520) / 2, 380, 520]);
    });
  });
}
