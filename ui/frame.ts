// The frame's start-up: restore the sign-in (waiting at most 10 s), send a visitor without an
// account to "/auth", and keep the maintenance gate current (every 15 minutes and whenever the
// page becomes visible again). No Svelte here: App.svelte shows `status` and the stores.
import { get, writable, type Readable, type Writable } from 'svelte/store';
import { log } from './log';
import { waitForAuth, type CloudService, type CloudUser } from './cloud/service';
import type { RoutePath } from './router';

export const AUTH_WAIT_MS = 10_000;
export const MAINTENANCE_CHECK_MS = 900_000;

export interface FrameStatus {
  loading: boolean;
  /** Message of a failed start, shown on the error screen. */
  error: string | null;
}

export interface FrameStores {
  currentUser: Writable<CloudUser | null>;
  sessionValid: Writable<boolean>;
  serviceStatus: Writable<'maintenance' | null>;
}

/** What the frame needs of the page's document: its visibility and the event that reports it. */
export interface VisibilitySource {
  readonly visibilityState: string;
  addEventListener(type: 'visibilitychange', handler: () => void): void;
  removeEventListener(type: 'visibilitychange', handler: () => void): void;
}

export interface FrameDeps {
  cloud: CloudService;
  stores: FrameStores;
  navigate: (path: RoutePath) => void;
  currentPath: () => string;
  visibility: VisibilitySource;
}

export interface Frame {
  status: Readable<FrameStatus>;
  start(): Promise<void>;
  checkMaintenance(): Promise<void>;
  /** Stops the timer, the visibility handler and the sign-in listener. */
  destroy(): void;
}

export function createFrame({ cloud, stores, navigate, currentPath, visibility }: FrameDeps): Frame {
  const status = writable<FrameStatus>({ loading: true, error: null });
  let initialWaitDone = false;
  let lastMaintenance = false;
  let recheckTimer: ReturnType<typeof setInterval> | null = null;
  let waitTimer: ReturnType<typeof setTimeout> | null = null;
  let stopAuthListener: (() => void) | null = null;
  let visibilityHandler: (() => void) | null = null;
  let watching = false;

  async function checkMaintenance(): Promise<void> {
    try {
      const settings = await cloud.getDoc(cloud.doc('admin', 'settings'));
      if (settings.exists) lastMaintenance = settings.data?.maintenance === true;
    } catch (error) {
      // The previous state stays in force; the next check tries again.
      log.warn('[SESSION] Maintenance check failed:', (error as { code?: string })?.code ?? error);
    }
    // A check that was under way at a sign-out must not unblock the screens.
    if (get(stores.currentUser) === null) return;
    stores.sessionValid.set(!lastMaintenance);
    stores.serviceStatus.set(lastMaintenance ? 'maintenance' : null);
  }

  /**
   * The re-checks of the maintenance gate run only while somebody is signed in: a sign-out stops them and
   * the next sign-in starts them again (when the start had started them).
   */
  function watchMaintenance(): void {
    watching = true;
    if (recheckTimer !== null) return;
    recheckTimer = setInterval(() => void checkMaintenance(), MAINTENANCE_CHECK_MS);
    visibilityHandler = () => {
      if (visibility.visibilityState === 'visible') void checkMaintenance();
    };
    visibility.addEventListener('visibilitychange', visibilityHandler);
  }

  function stopWatchingMaintenance(): void {
    if (recheckTimer !== null) clearInterval(recheckTimer);
    if (visibilityHandler) visibility.removeEventListener('visibilitychange', visibilityHandler);
    recheckTimer = visibilityHandler = null;
  }

  function onAuthChange(user: CloudUser | null): void {
    log.info('[SESSION] Auth state changed:', user?.email ?? 'null');
    if (user) {
      stores.currentUser.set(user);
      if (initialWaitDone) void checkMaintenance();
      if (watching) watchMaintenance();
    } else {
      stopWatchingMaintenance();
      stores.currentUser.set(null);
      stores.sessionValid.set(false);
      stores.serviceStatus.set(null);
    }
  }

  async function restoredAccount(): Promise<CloudUser | null> {
    const timeout = new Promise<null>((resolve) => {
      waitTimer = setTimeout(() => resolve(null), AUTH_WAIT_MS);
    });
    try {
      return await Promise.race([waitForAuth(cloud), timeout]);
    } catch (error) {
      log.warn('[SESSION] Auth error, continuing as guest:', error);
      return null;
    } finally {
      if (waitTimer !== null) clearTimeout(waitTimer);
      waitTimer = null;
    }
  }

  async function start(): Promise<void> {
    try {
      stopAuthListener = cloud.onAuthChange(onAuthChange);
      const user = await restoredAccount();
      stores.currentUser.set(user);
      initialWaitDone = true;
      if (!user) {
        if (!currentPath().startsWith('/auth')) navigate('/auth');
      } else {
        await checkMaintenance();
        watchMaintenance();
      }
      status.set({ loading: false, error: null });
    } catch (error) {
      log.error('Init error:', error);
      status.set({ loading: false, error: error instanceof Error ? error.message : String(error) });
    }
  }

  function destroy(): void {
    stopWatchingMaintenance();
    if (waitTimer !== null) clearTimeout(waitTimer);
    stopAuthListener?.();
    waitTimer = stopAuthListener = null;
  }

  return { status, start, checkMaintenance, destroy };
}
