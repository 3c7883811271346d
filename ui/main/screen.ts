// The main screen's session on the real page: window storage and timers, the cloud sync, the sign-in.
// One session lives as long as the page, so leaving the screen and coming back keeps the game in view.

import { getCloud } from '../cloud';
import { getCloudSync } from '../cloud/pageSync';
import { waitForAuth } from '../cloud/service';
import { log } from '../log';
import { STORAGE_KEY as CALIBRATION_KEY } from '../calibration/record';
import { type Calibration, calibration } from '../stores';
import { type Session, createSession } from './session';

let shared: Session | null = null;

export function mainSession(): Session {
  if (!shared) {
    const cloud = getCloud();
    shared = createSession({
      storage: window.localStorage,
      clock: {
        now: () => Date.now(),
        setTimeout: (callback, ms) => window.setTimeout(callback, ms),
        clearTimeout: (handle) => window.clearTimeout(handle as number),
      },
      cloud: getCloudSync(),
      auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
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
