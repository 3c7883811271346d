// The main screen's session on the real page: window storage and timers, the cloud sync, the sign-in.

import { type CloudService, waitForAuth } from '../cloud/service';
import { createCloudSync } from '../cloud/sync';
import { type Session, createSession } from './session';

export function createMainSession(cloud: CloudService): Session {
  const storage = window.localStorage;
  return createSession({
    storage,
    clock: {
      now: () => Date.now(),
      setTimeout: (callback, ms) => window.setTimeout(callback, ms),
      clearTimeout: (handle) => window.clearTimeout(handle as number),
    },
    cloud: createCloudSync({ cloud, storage }),
    auth: { onAuthChange: (callback) => cloud.onAuthChange(callback), waitForAuth: () => waitForAuth(cloud) },
  });
}
