import { describe, expect, it, vi, beforeEach } from 'vitest';

// A stand-in for the shell's message handler that answers like the native dispatcher.
function installHandler(answer: (message: { command: string; args: unknown }) => unknown) {
  (globalThis as any).window = globalThis;
  (globalThis as any).webkit = {
    messageHandlers: { ravoline: { postMessage: async (m: any) => JSON.stringify(answer(m)) } },
  };
}

describe('bridge', () => {
  beforeEach(() => vi.resetModules());

  it('resolves with the answer and rejects with the error text as a string', async () => {
    installHandler(({ command, args }) =>
      command === 'get_bias_spins_needed'
        ? { ok: true, value: 100 - (args as any).currentSpins }
        : { ok: false, error: `command ${command} not found` },
    );
    const { invoke, bridgeAvailable } = await import('./bridge');
    expect(bridgeAvailable()).toBe(true);
    await expect(invoke('get_bias_spins_needed', { currentSpins: 40 })).resolves.toBe(60);
    await expect(invoke('nope')).rejects.toBe('command nope not found');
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
