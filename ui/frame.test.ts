import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get, writable } from 'svelte/store';
import { setLogSink, resetLogSink } from './log';
import { createFrame, type VisibilitySource } from './frame';
import { CloudError, type CloudService, type CloudUser } from './cloud/service';
import { docRef } from './cloud/paths';

const ana: CloudUser = { uid: 'u1', email: 'ana@example.org', displayName: null };

// A cloud reduced to what the frame uses: the sign-in listener and admin/settings.
class FakeCloud {
  listeners = new Set<(user: CloudUser | null) => void>();
  settings: Record<string, unknown> | null = null;
  readFails = false;
  reads = 0;
  onAuthChange(callback: (user: CloudUser | null) => void) {
    this.listeners.add(callback);
    return () => this.listeners.delete(callback);
  }
  emit(user: CloudUser | null) {
    for (const listener of [...this.listeners]) listener(user);
  }
  doc(...segments: string[]) {
    return docRef(segments);
  }
  async getDoc(ref: { path: string }) {
    this.reads++;
    if (ref.path !== 'admin/settings') throw new Error(`unexpected read of ${ref.path}`);
    if (this.readFails) throw new CloudError('unavailable', 'offline');
    return { id: 'settings', path: ref.path, exists: this.settings !== null, data: this.settings };
  }
}

class FakeDocument implements VisibilitySource {
  visibilityState = 'visible';
  handlers = new Set<() => void>();
  addEventListener(_type: string, handler: () => void) {
    this.handlers.add(handler);
  }
  removeEventListener(_type: string, handler: () => void) {
    this.handlers.delete(handler);
  }
  become(state: string) {
    this.visibilityState = state;
    for (const handler of this.handlers) handler();
  }
}

function setUp(path = '/') {
  const cloud = new FakeCloud();
  const visibility = new FakeDocument();
  const stores = { currentUser: writable<CloudUser | null>(null), sessionValid: writable(true), serviceStatus: writable<'maintenance' | null>(null) };
  const navigate = vi.fn();
  const frame = createFrame({
    cloud: cloud as unknown as CloudService,
    stores,
    navigate,
    currentPath: () => path,
    visibility,
  });
  const gate = () => [get(stores.sessionValid), get(stores.serviceStatus)];
  return { cloud, visibility, stores, navigate, frame, gate };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  setLogSink(null);
});
afterEach(() => {
  vi.useRealTimers();
  resetLogSink();
});

describe('frame start-up', () => {
  it('without a stored sign-in goes to "/auth" and reads no maintenance flag', async () => {
    const { cloud, frame, navigate, stores } = setUp('/');
    const started = frame.start();
    expect(get(frame.status).loading).toBe(true);
    cloud.emit(null);
    await started;
    expect(navigate.mock.calls).toEqual([['/auth']]);
    expect(get(frame.status)).toEqual({ loading: false, error: null });
    expect(get(stores.sessionValid)).toBe(false);
    expect(cloud.reads).toBe(0);
  });

  it('already on "/auth" without an account stays there', async () => {
    const { cloud, frame, navigate } = setUp('/auth');
    const started = frame.start();
    cloud.emit(null);
    await started;
    expect(navigate).not.toHaveBeenCalled();
  });

  it('with a stored sign-in fills currentUser and checks maintenance before loading ends', async () => {
    const { cloud, frame, navigate, stores, gate } = setUp('/settings');
    cloud.settings = { maintenance: true };
    const started = frame.start();
    cloud.emit(ana);
    await started;
    expect(get(stores.currentUser)).toEqual(ana);
    expect(gate()).toEqual([false, 'maintenance']);
    expect(navigate).not.toHaveBeenCalled();
    expect(get(frame.status).loading).toBe(false);
  });

  it('gives up waiting after 10 s; a late account still fills currentUser and gets one check, no timer', async () => {
    const { cloud, frame, navigate, stores, visibility, gate } = setUp('/');
    cloud.settings = { maintenance: true };
    const started = frame.start();
    await vi.advanceTimersByTimeAsync(9_999);
    expect(get(frame.status).loading).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await started;
    expect(navigate.mock.calls).toEqual([['/auth']]);
    expect(cloud.reads).toBe(0);

    cloud.emit(ana);
    await flush();
    expect(get(stores.currentUser)).toEqual(ana);
    expect(cloud.reads).toBe(1);
    expect(gate()).toEqual([false, 'maintenance']);
    await vi.advanceTimersByTimeAsync(2 * 900_000);
    visibility.become('visible');
    await flush();
    expect(cloud.reads).toBe(1);
  });

  it('shows the error screen when the start throws', async () => {
    const { cloud, frame } = setUp();
    cloud.onAuthChange = () => {
      throw new Error('auth handle missing');
    };
    await frame.start();
    expect(get(frame.status)).toEqual({ loading: false, error: 'auth handle missing' });
  });
});

describe('maintenance gate', () => {
  it.each([
    [{ maintenance: true }, [false, 'maintenance']],
    [{ maintenance: 'true' }, [true, null]],
    [{ maintenance: 1 }, [true, null]],
    [{ maintenance: false, maintenanceMessage: 'x' }, [true, null]],
    [{}, [true, null]],
  ])('admin/settings %j gives sessionValid/serviceStatus %j', async (settings, expected) => {
    const { cloud, frame, gate } = setUp();
    cloud.settings = settings;
    const started = frame.start();
    cloud.emit(ana);
    await started;
    expect(gate()).toEqual(expected);
  });

  it('re-checks every 15 minutes and when the page becomes visible, keeping the last flag when a read fails', async () => {
    const { cloud, frame, visibility, gate } = setUp();
    cloud.settings = { maintenance: true };
    const started = frame.start();
    cloud.emit(ana);
    await started;
    expect(gate()).toEqual([false, 'maintenance']);

    cloud.settings = { maintenance: false };
    visibility.become('hidden');
    await flush();
    expect(gate()).toEqual([false, 'maintenance']); // hiding checks nothing
    visibility.become('visible');
    await flush();
    expect(gate()).toEqual([true, null]);

    cloud.settings = { maintenance: true };
    await vi.advanceTimersByTimeAsync(899_999);
    expect(gate()).toEqual([true, null]);
    await vi.advanceTimersByTimeAsync(1);
    expect(gate()).toEqual([false, 'maintenance']);

    // A failed read or a missing document leaves the last state in force.
    cloud.readFails = true;
    await vi.advanceTimersByTimeAsync(900_000);
    expect(gate()).toEqual([false, 'maintenance']);
    cloud.readFails = false;
    cloud.settings = null;
    visibility.become('visible');
    await flush();
    expect(gate()).toEqual([false, 'maintenance']);
    expect(cloud.reads).toBe(5); // start, visible, 2 timers, visible
  });

  it('signing out blocks the screens; signing in again re-checks', async () => {
    const { cloud, frame, stores, gate } = setUp();
    cloud.settings = { maintenance: false };
    const started = frame.start();
    cloud.emit(ana);
    await started;
    cloud.emit(null);
    expect([get(stores.currentUser), ...gate()]).toEqual([null, false, null]);
    cloud.emit(ana);
    await flush();
    expect([get(stores.currentUser), ...gate()]).toEqual([ana, true, null]);
  });

  it('after a sign-out neither the timer nor a visible page unblocks the screens; the next account re-checks', async () => {
    const { cloud, frame, visibility, stores, gate } = setUp();
    cloud.settings = { maintenance: false };
    const started = frame.start();
    cloud.emit(ana);
    await started;
    cloud.emit(null);
    const reads = cloud.reads;
    await vi.advanceTimersByTimeAsync(2 * 900_000);
    visibility.become('visible');
    await flush();
    expect([cloud.reads, ...gate()]).toEqual([reads, false, null]);

    // A check already under way when the player signs out changes nothing either.
    const bob: CloudUser = { uid: 'u2', email: 'bob@example.org', displayName: null };
    cloud.emit(bob);
    cloud.emit(null);
    await flush();
    expect([get(stores.currentUser), ...gate()]).toEqual([null, false, null]);

    cloud.emit(bob);
    await flush();
    expect(gate()).toEqual([true, null]);
    const afterSignIn = cloud.reads;
    await vi.advanceTimersByTimeAsync(900_000);
    visibility.become('visible');
    await flush();
    expect(cloud.reads).toBe(afterSignIn + 2);
  });

  it('stops the timer, the visibility handler and the listener when destroyed', async () => {
    const { cloud, frame, visibility } = setUp();
    const started = frame.start();
    cloud.emit(ana);
    await started;
    const reads = cloud.reads;
    frame.destroy();
    await vi.advanceTimersByTimeAsync(900_000);
    visibility.become('visible');
    cloud.emit(ana);
    await flush();
    expect(cloud.reads).toBe(reads);
    expect(cloud.listeners.size).toBe(0);
  });
});
