// The embedded cloud's IndexedDB database: three object stores (accounts by address, documents by
// path, and the kept sign-in), the promise wrappers of its requests, and the load at start.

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

export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

export function transactionDone(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('transaction aborted'));
  });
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

export async function loadStore(factory: IDBFactory, name: string): Promise<LoadedStore> {
  const db = await openDatabase(factory, name);
  const transaction = db.transaction([DOCUMENTS, META], 'readonly');
  const [documents, session] = await Promise.all([
    requestResult(transaction.objectStore(DOCUMENTS).getAll() as IDBRequest<DocumentRecord[]>),
    requestResult(transaction.objectStore(META).get(SESSION_KEY) as IDBRequest<{ uid: string } | undefined>),
  ]);
  let signedIn: AccountRecord | undefined;
  if (session) {
    const accounts = db.transaction(ACCOUNTS, 'readonly').objectStore(ACCOUNTS);
    signedIn = await requestResult(accounts.index('uid').get(session.uid) as IDBRequest<AccountRecord | undefined>);
  }
  return { db, documents, signedIn };
}
