// The typed command map against the real native table: every name the page can call is known to
// `ravoline-cli` (an argument error is an answer; "command … not found" is not).
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { COMMAND_NAMES } from './native';

const cli = resolve(import.meta.dirname, '../build/ravoline-cli');

describe('native command map', () => {
  it('is built against the CLI of this tree', () => {
    expect(existsSync(cli), `${cli} missing: build the app first (make build)`).toBe(true);
  });

  it.each(COMMAND_NAMES)('%s is a command of the native table', (name) => {
    const answer = spawnSync(cli, [name, '{}'], { encoding: 'utf8', timeout: 10_000 });
    expect(answer.stderr).not.toContain(`command ${name} not found`);
    expect(answer.error).toBeUndefined();
  });

  it('tells an unknown name apart', () => {
    expect(spawnSync(cli, ['no_such_command', '{}'], { encoding: 'utf8' }).stderr).toContain('command no_such_command not found');
  });
});
