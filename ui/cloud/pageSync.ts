// The page's one cloud sync: over the page's one cloud and the web view's page storage.
import { getCloud } from './index';
import { createCloudSync, type CloudSync } from './sync';

let instance: CloudSync | null = null;

export function getCloudSync(): CloudSync {
  if (!instance) {
    const storage = typeof localStorage === 'undefined' ? null : localStorage;
    instance = createCloudSync({ cloud: getCloud(), storage });
  }
  return instance;
}
