import { describe, expect, it, vi, beforeEach } from 'vitest';

// A stand-in for the shell's message handler: it receives the call as one JSON text and answers
// like the native dispatcher.
function installHandler(answer: (message: { command: string; args: any }) => unknown) {
  const received: string[] = [];
  (globalThis as any).window = globalThis;
  (globalThis as any).webkit = {
    messageHandlers: {
      ravoline: {
        postMessage: async (text: string) => {
          received.push(text);
          return JSON.stringify(answer(JSON.parse(text)));
        },
      },
    },
  };
  return received;
}

describe('bridge', () => {
  beforeEach(() => vi.resetModules());

  it('resolves with the answer and rejects with the error text as a string', async () => {
    installHandler(({ command, args }) =>
      command === 'get_bias_spins_needed'
        ? { ok: true, value: 100 - args.currentSpins }
        : { ok: false, error: `command ${command} not found` },
    );
    const { invoke, bridgeAvailable } = await import('./bridge');
    expect(bridgeAvailable()).toBe(true);
    await expect(invoke('get_bias_spins_needed', { currentSpins: 40 })).resolves.toBe(60);
    await expect(invoke('nope')).rejects.toBe('command nope not found');
  });

  it('sends each call as one JSON text, the command first, undefined arguments left out', async () => {
    const received = installHandler(() => ({ ok: true, value: null }));
    const { invoke } = await import('./bridge');
    await invoke('run_walk_forward', { history: [3, 1], strategy: 'cold', stepSize: undefined });
    // A lone surrogate travels as its JSON escape; the native parser rejects it naming the argument.
    await invoke('run_backtest', { config: { strategy: '\udc00' } });
    expect(received).toEqual([
      '{"command":"run_walk_forward","args":{"history":[3,1],"strategy":"cold"}}',
      '{"command":"run_backtest","args":{"config":{"strategy":"\\udc00"}}}',
    ]);
  });

  it('rejects, naming the argument, a value JSON cannot hold; nothing is sent', async () => {
    const received = installHandler(() => ({ ok: true, value: null }));
    const { invoke } = await import('./bridge');
    const cycle: Record<string, unknown> = {};
    cycle.self = cycle;
    await expect(invoke('run_backtest', { config: cycle })).rejects.toMatch(
      /^invalid args `config` for command `run_backtest`: .+/,
    );
    await expect(invoke('get_bias_spins_needed', { currentSpins: 10n })).rejects.toMatch(
      /^invalid args `currentSpins` for command `get_bias_spins_needed`: .+/,
    );
    expect(received).toEqual([]);
  });

  it('delivers native events to listeners until they unsubscribe', async () => {
    installHandler(() => ({ ok: true, value: null }));
    const { listen, emitFromNative } = await import('./bridge');
    const seen: unknown[] = [];
    const stop = listen('calibration-confirm', (p) => seen.push(p));
    emitFromNative('calibration-confirm', null);
    emitFromNative('calibration-cancel', null);
    stop();
    emitFromNative('calibration-confirm', 2);
    expect(seen).toEqual([null]);
  });
});
