// The main screen's wiring root: the page's one session with its storage, clock, cloud and engines, and
// the actions the screen's buttons call. A feature registers its engine and its actions here, nowhere else.
// One session lives as long as the page, so leaving the screen and coming back keeps the game in view.

import { STORAGE_KEY as CALIBRATION_KEY } from '../calibration/record';
import { getCloud } from '../cloud';
import { getCloudSync } from '../cloud/pageSync';
import { waitForAuth } from '../cloud/service';
import { log } from '../log';
import { type NativeClient, nativeClient } from '../native';
import { type Calibration, calibration } from '../stores';
import { coreEngines } from './play';
import { type Session, type SessionDeps, createSession } from './session';

/** What the screen's buttons do beyond the session's own operations; a missing action shows its button disabled. */
export interface ScreenActions {
  placeBet?: () => Promise<void>;
  openSimulation?: () => void;
  openAnalysis?: () => void;
  importSpins?: () => void;
  /** The pin button: keeps the window above the casino's. */
  setAlwaysOnTop?: (value: boolean) => Promise<void>;
}

export interface MainScreen {
  session: Session;
  actions: ScreenActions;
}

export interface MainScreenDeps extends Omit<SessionDeps, 'engines'> {
  /** The native side, or null outside the app (its commands are then skipped). */
  native: NativeClient | null;
}

/** The session with every engine of the spin, and the actions over it. */
export function buildMainScreen(deps: MainScreenDeps): MainScreen {
  const { native } = deps;
  const session = createSession({ ...deps, engines: coreEngines() });
  const actions: ScreenActions = {
    ...(native && {
      setAlwaysOnTop: async (value: boolean) => {
        await native.call('set_always_on_top', { value });
      },
    }),
  };
  return { session, actions };
}

let shared: MainScreen | null = null;

/** The page's own main screen: window storage and timers, the cloud sync, the sign-in, the bridge. */
export function mainScreen(): MainScreen {
  if (!shared) {
    const cloud = getCloud();
    shared = buildMainScreen({
      storage: window.localStorage,
      clock: {
        now: () => Date.now(),
        setTimeout: (callback, ms) => window.setTimeout(callback, ms),
        clearTimeout: (handle) => window.clearTimeout(handle as number),
      },
      cloud: getCloudSync(),
      auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
      native: nativeClient(),
      // One write of the local copy per frame, however many changes a spin makes.
      deferLocalWrite: (write) => window.setTimeout(write, 16),
    });
  }
  return shared;
}

/** Puts the calibrated positions kept in page storage into the shared store. */
export function loadCalibration(storage: Pick<Storage, 'getItem'> = window.localStorage): void {
  try {
    const text = storage.getItem(CALIBRATION_KEY);
    if (text === null) return;
    const record = JSON.parse(text) as Partial<Calibration>;
    calibration.set({ chips: {}, numbers: {}, evolutionOptimized: true, ...record });
    log.info('[Ravoline] Calibration chargée');
  } catch (error) {
    log.error('[Ravoline] Erreur chargement calibration:', error);
  }
}
