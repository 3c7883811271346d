import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetLogSink, setLogSink } from '../log';
import type { NativeClient } from '../native';
import { missingParts, openCalibration, type CalibrationView } from './session';
import type { CalibrationRecord } from '../calibrationRecord';

// The native side as the screen sees it: a pointer that can be moved, the capture-key switch,
// the two shell events, and a timer that ticks only when the test says so.
function fakeApp() {
  const pointer = { x: 0, y: 0 };
  const calls: string[] = [];
  const listeners = new Map<string, Set<(p: unknown) => void>>();
  const bridge: NativeClient = {
    async call(name: string, args: Record<string, unknown> = {}) {
      calls.push(name === 'set_capture_keys' ? `${name}(${args.value})` : name);
      if (name === 'get_cursor_position') return [pointer.x, pointer.y];
      return null;
    },
    listen(name, callback) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name)!.add(callback);
      return () => listeners.get(name)!.delete(callback);
    },
  };
  const timers = new Set<() => void>();
  const every = (ms: number, tick: () => void) => {
    expect(ms).toBe(33);
    timers.add(tick);
    return () => timers.delete(tick);
  };
  const emit = (name: string) => [...(listeners.get(name) ?? [])].forEach((cb) => cb(null));
  const tick = async () => {
    [...timers].forEach((t) => t());
    await new Promise((r) => setTimeout(r, 0));
  };
  return { pointer, calls, bridge, every, timers, listeners, emit, tick };
}

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

function open(options: { stored?: string; bridge?: boolean } = {}) {
  const app = fakeApp();
  const storage = memoryStorage(options.stored ? { quintar_calibration: options.stored } : {});
  const published: CalibrationRecord[] = [];
  const session = openCalibration({
    storage,
    store: { set: (r) => published.push(r) },
    bridge: options.bridge === false ? null : app.bridge,
    every: app.every,
  });
  let view!: CalibrationView;
  session.subscribe((v) => (view = v));
  const stored = () => JSON.parse(storage.items.get('quintar_calibration') ?? 'null');
  return { app, storage, session, published, stored, view: () => view };
}

beforeEach(() => setLogSink(null));
afterEach(resetLogSink);

describe('a capture', () => {
  it('polls the pointer only while it runs and stores the last position on confirm', async () => {
    const { app, session, stored, published, view } = open();
    expect(app.timers.size).toBe(0);
    session.startCapture({ type: 'chip', item: 1 });
    expect(app.timers.size).toBe(1);
    app.pointer.x = 123;
    app.pointer.y = 456;
    await app.tick();
    expect(view().live).toEqual({ x: 123, y: 456 });

    app.emit('calibration-confirm');
    expect(app.timers.size).toBe(0);
    expect(view().capture).toBeNull();
    expect(stored()).toEqual({ chips: { '1': { x: 123, y: 456 } }, numbers: {}, doubler: null, clickDelay: 0.2 });
    expect(published.at(-1)).toEqual(stored());
    expect(app.calls).toEqual(['set_capture_keys(true)', 'get_cursor_position', 'set_capture_keys(false)']);
  });

  it('stores nothing when cancelled, and confirming with no capture does nothing', async () => {
    const { app, session, storage, published, view } = open();
    session.startCapture({ type: 'doubler', item: 'doubler' });
    app.pointer.x = 9;
    await app.tick();
    app.emit('calibration-cancel');
    expect(app.timers.size).toBe(0);
    app.emit('calibration-confirm');
    session.confirm();
    expect(view().doubler).toBeNull();
    expect(storage.items.size).toBe(0);
    expect(published).toEqual([]);
  });

  it('confirms once per press, whichever of the page key and the shell event comes first', async () => {
    const { app, session, view } = open();
    session.startCapture({ type: 'number', item: 0 });
    app.pointer.x = 7;
    await app.tick();
    expect(session.handleKey(' ', false)).toBe(true);
    expect(view().numbers['0']).toEqual({ x: 7, y: 0 });

    // The same press seen by the desktop watcher, and the key held down: no second capture.
    session.startCapture({ type: 'number', item: 1 });
    app.pointer.x = 8;
    await app.tick();
    expect(session.handleKey(' ', true)).toBe(true);
    expect(view().capture).not.toBeNull();
    app.emit('calibration-confirm');
    expect(session.handleKey(' ', false)).toBe(false);
    expect(view().numbers['1']).toEqual({ x: 8, y: 0 });
    expect(session.handleKey('Escape', false)).toBe(false);
  });

  it('fills the 36 numbers when the tenth key point is confirmed and completes the table with zero', async () => {
    const { app, session, view, stored } = open();
    const capture = async (n: number, x: number, y: number) => {
      session.startCapture({ type: 'number', item: n });
      Object.assign(app.pointer, { x, y });
      await app.tick();
      app.emit('calibration-confirm');
    };
    const keys = [1, 3, 10, 12, 19, 21, 28, 30, 34, 36];
    for (const [i, n] of keys.entries()) {
      await capture(n, 100 + Math.floor((n - 1) / 3) * 40, 300 - ((n - 1) % 3) * 50);
      expect(Object.keys(view().numbers).length).toBe(i < 9 ? i + 1 : 36);
    }
    expect(view().tableComplete).toBe(false);
    await capture(0, 60, 250);
    expect(view().keyPointsCalibrated).toBe(11);
    expect(view().tableComplete).toBe(true);
    expect(stored().numbers['17']).toEqual({ x: 100 + 5 * 40, y: 250 });
  });

  it('records (0, 0) without the bridge, and subscribes to nothing', () => {
    const { app, session, view, stored } = open({ bridge: false, stored: '{"clickDelay": 0.5}' });
    expect(view().clickDelay).toBe(0.5);
    session.startCapture({ type: 'chip', item: 0.1 });
    expect(app.timers.size).toBe(0);
    expect(session.handleKey(' ', false)).toBe(true);
    expect(stored().chips).toEqual({ '0.1': { x: 0, y: 0 } });
    expect(app.calls).toEqual([]);
  });

  it('stops polling and drops both subscriptions when the screen is left', () => {
    const { app, session } = open();
    expect(app.listeners.get('calibration-confirm')?.size).toBe(1);
    session.startCapture({ type: 'chip', item: 5 });
    session.close();
    expect(app.timers.size).toBe(0);
    expect(app.listeners.get('calibration-confirm')?.size).toBe(0);
    expect(app.listeners.get('calibration-cancel')?.size).toBe(0);
    expect(app.calls.at(-1)).toBe('set_capture_keys(false)');
  });
});

describe('what an incomplete record lacks', () => {
  const at = { x: 1, y: 1 };
  const all = (keys: (string | number)[]) => Object.fromEntries(keys.map((k) => [String(k), at]));
  const everyNumber = all(Array.from({ length: 37 }, (_, n) => n));
  const everyChip = all(['0.1', '0.2', '0.5', '1', '2', '5', '25', '100']);
  it.each([
    ['everything', { chips: everyChip, numbers: everyNumber }, []],
    ['one chip', { chips: { '1': at }, numbers: everyNumber }, ['7 jetons sur 8 : 0,10€, 0,20€, 0,50€, 2€, 5€, 25€, 100€']],
    ['the zero only', { chips: everyChip, numbers: all(Array.from({ length: 36 }, (_, n) => n + 1)) }, ['1 point clé sur 11 : 0']],
    ['numbers left out by hand', { chips: everyChip, numbers: all([0, 1, 3, 10, 12, 19, 21, 28, 30, 34, 36]) }, ['26 numéros de la table']],
  ])('%s', (_, parts, missing) => {
    expect(missingParts({ ...parts, doubler: null, clickDelay: 0.2 })).toEqual(missing);
  });

  it('saves a complete record at once', () => {
    const { session, view, stored } = open({ stored: JSON.stringify({ chips: everyChip, numbers: everyNumber, doubler: null, clickDelay: 0.2 }) });
    session.next();
    session.next();
    expect(view().confirmingSave).toBe(false);
    expect(view().saved).toBe(true);
    expect(Object.keys(stored().numbers)).toHaveLength(37);
  });
});

describe('steps, delay and reset', () => {
  it('"Suivant" moves on, "Sauvegarder" says what is missing and saves when asked, "Précédent" goes back then leaves', () => {
    const { session, view, stored } = open();
    session.next();
    expect(view().step).toBe(1);
    expect(stored()).toBeNull();
    expect(view().saved).toBe(false);
    session.next();
    expect(view().confirmingSave).toBe(true);
    expect(view().missing).toEqual([
      '8 jetons sur 8 : 0,10€, 0,20€, 0,50€, 1€, 2€, 5€, 25€, 100€',
      '11 points clés sur 11 : 0, 1, 3, 10, 12, 19, 21, 28, 30, 34, 36',
    ]);
    expect(stored()).toBeNull();
    session.keepCalibrating();
    expect([view().confirmingSave, stored()]).toEqual([false, null]);
    session.next();
    session.saveIncomplete();
    expect(view().confirmingSave).toBe(false);
    expect(stored()).toEqual({ chips: {}, numbers: {}, doubler: null, clickDelay: 0.2 });
    // The screen confirms the save until something changes.
    expect(view().saved).toBe(true);
    session.setClickDelay(0.3);
    expect(view().saved).toBe(false);
    expect(session.previous()).toBe(false);
    expect(view().step).toBe(0);
    expect(session.previous()).toBe(true);
  });

  it('keeps the typed delay at once and saves it on commit; reset removes the record', () => {
    const { session, view, stored, storage, published } = open({
      stored: '{"chips":{"1":{"x":1,"y":1}},"numbers":{},"doubler":{"x":2,"y":2},"clickDelay":0.4}',
    });
    session.setClickDelay(null);
    expect(view().clickDelay).toBeNull();
    session.setClickDelay(3);
    expect(stored().clickDelay).toBe(0.4);
    session.save();
    expect(stored().clickDelay).toBe(3);

    session.reset();
    expect(storage.items.has('quintar_calibration')).toBe(false);
    expect(published.at(-1)).toEqual({ chips: {}, numbers: {}, doubler: null, clickDelay: 0.2 });
    expect(view()).toMatchObject({ chips: {}, doubler: null, clickDelay: 0.2 });
  });
});
