// The main screen's wiring root: the page's one session with its storage, clock, cloud and engines, and
// the actions the screen's buttons call. A feature registers its engine and its actions here, nowhere else.
// One session lives as long as the page, so leaving the screen and coming back keeps the game in view.

import { get } from 'svelte/store';
import { STORAGE_KEY as CALIBRATION_KEY } from '../calibration/record';
import { getCloud } from '../cloud';
import { getCloudSync } from '../cloud/pageSync';
import { waitForAuth } from '../cloud/service';
import { log } from '../log';
import { type NativeClient, nativeClient } from '../native';
import { type Calibration, calibration } from '../stores';
import { SNIPER_NAME } from './methods';
import { type Placement, createPlacement } from './placement';
import { coreEngines } from './play';
import { type Session, type SessionDeps, createSession } from './session';
import { type Simulation, createSimulation } from './simulation';

/** What the screen's buttons do beyond the session's own operations; a missing action shows its button disabled. */
export interface ScreenActions {
  /** "Miser" and its status: the chips placed by clicks at the calibrated positions. */
  placement?: Placement;
  /** The "Mode Simulation" panel. */
  simulation?: Simulation;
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
  /** Uniform in [0, 1): the simulated spins and the jitter between clicks. */
  random: () => number;
}

/** The session with every engine of the spin, and the actions over it. */
export function buildMainScreen(deps: MainScreenDeps): MainScreen {
  const { native, clock, random, storage } = deps;
  const session = createSession({ ...deps, engines: coreEngines() });
  const wait = (ms: number) => new Promise<void>((resolve) => clock.setTimeout(resolve, ms));
  const simulation = createSimulation({
    isPaused: () => session.state.paused,
    onNumber: (n) => session.onNumber(n),
    playSniper: () => session.playOnly(SNIPER_NAME),
    clock,
    random,
  });
  const actions: ScreenActions = {
    simulation,
    ...(native && {
      placement: createPlacement({
        state: session.state,
        click: (position) => native.call('click_at_position', position),
        calibration: { get: () => get(calibration), reload: () => loadCalibration(storage) },
        wait,
        random,
        clock,
      }),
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
      random: Math.random,
      // One write of the local copy per frame, however many changes a spin makes.
      deferLocalWrite: (write) => window.setTimeout(write, 16),
    });
  }
  return shared;
}

/**
 * Puts the calibrated positions kept in page storage into the shared store: when the screen starts and
 * when a placement finds the store without chips. The calibration screen sets the store itself on every save.
 */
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
