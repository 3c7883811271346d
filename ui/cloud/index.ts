// The page's one cloud: Firebase when the build has a project id, else the embedded LocalCloud.
import { buildSettings } from '../buildSettings';
import { FirebaseCloud, type FirebaseSettings } from './firebase';
import { LocalCloud, type FailureMode } from './local';
import type { CloudService, DocumentData } from './service';

/**
 * Test hook of the embedded cloud, reachable from the page as `window.__ravolineLocalCloud`
 * (only when the LocalCloud is in use and a WebDriver session drives the page, so a player's
 * page never carries it). It writes and reads as the cloud's owner would, past
 * the access rules: the end-to-end tests seed `admin/settings` and `methods/…` with it.
 * Everything it touches lives in this web view's own storage.
 */
export interface LocalCloudHook {
  seedDoc(path: string, data: DocumentData, merge?: boolean): Promise<void>;
  readDoc(path: string): Promise<{ exists: boolean; data: DocumentData | null }>;
  /** The ids of a collection's documents. */
  listDocIds(collection: string): Promise<string[]>;
  deleteDoc(path: string): Promise<void>;
  /** Creates an account (and signs it in); resolves with its uid. */
  createAccount(email: string, password: string): Promise<string>;
  signOut(): Promise<void>;
  setFailure(mode: FailureMode | null, times?: number): void;
}

declare global {
  interface Window {
    __ravolineLocalCloud?: LocalCloudHook;
  }
}

let instance: CloudService | null = null;

export function getCloud(): CloudService {
  if (!instance) instance = createCloud();
  return instance;
}

function createCloud(): CloudService {
  const firebase = buildSettings.firebase as unknown as FirebaseSettings;
  if (firebase.PROJECT_ID) return new FirebaseCloud(firebase);
  const local = new LocalCloud({ databaseNames: typeof localStorage === 'undefined' ? null : localStorage });
  if (typeof window !== 'undefined' && navigator.webdriver) window.__ravolineLocalCloud = hookFor(local);
  return local;
}

function hookFor(local: LocalCloud): LocalCloudHook {
  return {
    seedDoc: (path, data, merge = false) => local.admin.setDoc(path, data, { merge }),
    readDoc: async (path) => {
      const { exists, data } = await local.admin.getDoc(path);
      return JSON.parse(JSON.stringify({ exists, data }));
    },
    listDocIds: async (collection) => (await local.admin.listDocs(collection)).docs.map((doc) => doc.id),
    deleteDoc: (path) => local.admin.deleteDoc(path),
    createAccount: async (email, password) => (await local.createAccount(email, password)).uid,
    signOut: () => local.signOut(),
    setFailure: (mode, times) => local.setFailure(mode, times),
  };
}
