// The page's one cloud sync: over the page's one cloud and the web view's page storage, with the
// game's copies of its record (the first call's are kept: the page has one game).
import { getCloud } from './index';
import { createCloudSync, type CloudSync, type StateCopies } from './sync';

let instance: CloudSync | null = null;

export function getCloudSync(copies: StateCopies): CloudSync {
  if (!instance) {
    const storage = typeof localStorage === 'undefined' ? null : localStorage;
    instance = createCloudSync({ cloud: getCloud(), storage, copies });
  }
  return instance;
}
