// The embedded cloud's IndexedDB database: three object stores (accounts by address, documents by
// path, and the kept sign-in) and the load at start, which sets an unreadable database aside and starts a
// fresh one.
import { requestResult } from '../../idb';
import { log } from '../../log';

export const ACCOUNTS = 'accounts';
export const DOCUMENTS = 'documents';
export const META = 'meta';
export const SESSION_KEY = 'session';

export interface AccountRecord {
  email: string;
  uid: string;
  displayName: string | null;
  salt: Uint8Array;
  hash: Uint8Array;
  iterations: number;
}

export interface DocumentRecord {
  path: string;
  data: Record<string, unknown>;
}

function openDatabase(factory: IDBFactory, name: string): Promise<IDBDatabase> {
  const request = factory.open(name, 1);
  request.onupgradeneeded = () => {
    const db = request.result;
    db.createObjectStore(ACCOUNTS, { keyPath: 'email' }).createIndex('uid', 'uid', { unique: true });
    db.createObjectStore(DOCUMENTS, { keyPath: 'path' });
    db.createObjectStore(META);
  };
  return requestResult(request);
}

/** An opened database with what the cloud holds in memory: every document and the kept sign-in. */
export interface LoadedStore {
  db: IDBDatabase;
  documents: DocumentRecord[];
  /** The account that was signed in when the page last ran, if it still exists. */
  signedIn: AccountRecord | undefined;
}

/** Opens the database and reads every record of it: a damaged file fails here, not at a later sign-in. */
async function loadStore(factory: IDBFactory, name: string): Promise<LoadedStore> {
  const db = await openDatabase(factory, name);
  try {
    const transaction = db.transaction([ACCOUNTS, DOCUMENTS, META], 'readonly');
    const [accounts, documents, session] = await Promise.all([
      requestResult(transaction.objectStore(ACCOUNTS).getAll() as IDBRequest<AccountRecord[]>),
      requestResult(transaction.objectStore(DOCUMENTS).getAll() as IDBRequest<DocumentRecord[]>),
      requestResult(transaction.objectStore(META).get(SESSION_KEY) as IDBRequest<{ uid: string } | undefined>),
    ]);
    return { db, documents, signedIn: session && accounts.find((account) => account.uid === session.uid) };
  } catch (error) {
    db.close();
    throw error;
  }
}

/** Where the page keeps the name of the database in use once one was set aside (page storage has these calls). */
export interface DatabaseNames {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface OpenedStore extends LoadedStore {
  /** The name of the database set aside at this start because it could not be opened or read, or null. */
  setAside: string | null;
}

/**
 * Opens and loads the database in use: `baseName`, or the one that replaced it. One that cannot be opened
 * or read is set aside, never deleted: it keeps its name (and its file), and a fresh database under a new
 * name, `names` remembering it, is used from now on. Fails only when the fresh one fails too.
 */
export async function openStore(factory: IDBFactory, baseName: string, names: DatabaseNames | null, now: number): Promise<OpenedStore> {
  const key = `${baseName}:in-use`;
  const name = names?.getItem(key) || baseName;
  try {
    return { ...(await loadStore(factory, name)), setAside: null };
  } catch (error) {
    log.error('[LocalCloud] Storage unreadable, setting it aside:', name, error);
  }
  const fresh = `${baseName}-${now}`;
  const store = await loadStore(factory, fresh);
  try {
    names?.setItem(key, fresh);
  } catch (error) {
    // The fresh database still serves this run; the next start sets the old one aside again.
    log.error('[LocalCloud] Could not remember the fresh database:', fresh, error);
  }
  log.info('[LocalCloud] Fresh storage in use:', fresh);
  return { ...store, setAside: name };
}
