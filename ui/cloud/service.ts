// Everything the page needs of the cloud: the account, the document store and the callable
// functions. Screens and the sync module see only this interface; ui/cloud/index.ts picks the
// implementation (Firebase when the build has a project, else the embedded LocalCloud).

/** The signed-in account. */
export interface CloudUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

/**
 * Every failure of the cloud: `code` is the hosted service's code ("auth/wrong-password",
 * "permission-denied", "unavailable", "functions/not-found", …), `message` a readable text.
 */
export class CloudError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = 'CloudError';
    this.code = code;
  }
}

export type Unsubscribe = () => void;

/** Field values of a document. Dates written are stored as times; see `CloudTimestamp`. */
export type DocumentData = Record<string, unknown>;

/** A stored time as read back (written as a `Date` or as `serverTimestamp()`). */
export interface CloudTimestamp {
  toDate(): Date;
  toMillis(): number;
}

/** Opaque placeholder that the service replaces by its own time when the write lands. */
export interface ServerTimestampSentinel {
  readonly __brand: 'serverTimestamp';
}

/** A document by its full path ("users/u1/gameData/currentState"). Plain value, no I/O. */
export interface DocRef {
  readonly type: 'document';
  readonly path: string;
  readonly id: string;
}

/** A collection by its full path ("users/u1/sessions"). */
export interface CollectionRef {
  readonly type: 'collection';
  readonly path: string;
  readonly id: string;
}

export interface QueryOptions {
  /** Field to order by; documents without the field are left out, as the hosted store does. */
  orderBy?: string;
  direction?: 'asc' | 'desc';
  limit?: number;
}

/** A collection read with an optional order and limit. */
export interface CollectionQuery {
  readonly type: 'query';
  readonly collection: CollectionRef;
  readonly options: QueryOptions;
}

export interface DocSnapshot {
  id: string;
  path: string;
  exists: boolean;
  /** The fields, or null when the document does not exist. */
  data: DocumentData | null;
}

/** One document of a query result. */
export interface QueryDoc {
  id: string;
  path: string;
  data: DocumentData;
}

export interface QuerySnapshot {
  /** Existing documents, in query order (by id when unordered). */
  docs: QueryDoc[];
}

export interface SetOptions {
  /** Merge the fields into the existing document (maps merged deeply) instead of replacing it. */
  merge?: boolean;
}

/** Several writes committed at once: all land, or none does. */
export interface WriteBatch {
  set(ref: DocRef, data: DocumentData, options?: SetOptions): WriteBatch;
  update(ref: DocRef, fields: DocumentData): WriteBatch;
  commit(): Promise<void>;
}

export interface CloudService {
  /** "firebase" or "local": for logs and for the sign-up choice, never for rules. */
  readonly kind: 'firebase' | 'local';

  // ---- Authentication -------------------------------------------------------------------
  /** The signed-in account, or null (also null until the stored sign-in has been restored). */
  currentUser(): CloudUser | null;
  /**
   * Called with the account or null once the stored sign-in is known, then on every change.
   * Never called synchronously from inside this call.
   */
  onAuthChange(callback: (user: CloudUser | null) => void): Unsubscribe;
  /**
   * What the player must be told about the cloud's own storage at this start (known with the stored
   * sign-in), or null: the embedded cloud's database could not be read and was set aside.
   */
  storageNotice(): string | null;
  signIn(email: string, password: string): Promise<CloudUser>;
  /** Creates an account and signs it in. */
  createAccount(email: string, password: string): Promise<CloudUser>;
  sendPasswordReset(email: string): Promise<void>;
  signOut(): Promise<void>;
  /** Confirms the current account's password again (before a password change). */
  reauthenticate(email: string, password: string): Promise<void>;
  updatePassword(newPassword: string): Promise<void>;
  /** Changes the current account's display name ('' removes it). Sign-in listeners are not called. */
  updateDisplayName(displayName: string): Promise<void>;
  /** Deletes the current account (after a recent sign-in or re-authentication); it is signed out. */
  deleteAccount(): Promise<void>;

  // ---- Documents ------------------------------------------------------------------------
  /** `doc('users', uid, 'gameData', 'currentState')`; an even number of segments. */
  doc(...segments: string[]): DocRef;
  /** `collection('users', uid, 'sessions')`; an odd number of segments. */
  collection(...segments: string[]): CollectionRef;
  query(collection: CollectionRef, options: QueryOptions): CollectionQuery;

  getDoc(ref: DocRef): Promise<DocSnapshot>;
  getDocs(source: CollectionRef | CollectionQuery): Promise<QuerySnapshot>;
  setDoc(ref: DocRef, data: DocumentData, options?: SetOptions): Promise<void>;
  /** Changes the given fields ("a.b" reaches into maps); fails with "not-found" without a document. */
  updateDoc(ref: DocRef, fields: DocumentData): Promise<void>;
  /** Adds a document with a generated id. */
  addDoc(collection: CollectionRef, data: DocumentData): Promise<DocRef>;
  /** Live document: `onNext` with the current snapshot, then after every change. */
  onDoc(ref: DocRef, onNext: (snapshot: DocSnapshot) => void, onError: (error: CloudError) => void): Unsubscribe;
  /** Live query: `onNext` with the current result, then after every change. */
  onQuery(
    source: CollectionRef | CollectionQuery,
    onNext: (snapshot: QuerySnapshot) => void,
    onError: (error: CloudError) => void,
  ): Unsubscribe;
  batch(): WriteBatch;
  serverTimestamp(): ServerTimestampSentinel;

  // ---- Callable functions ---------------------------------------------------------------
  /** Runs a callable cloud function with one JSON object; resolves with its answer. */
  call(name: string, data: Record<string, unknown>): Promise<unknown>;
}

/** Resolves with the first account the sign-in listener reports (the one restored from the last run), or null. */
export function waitForAuth(cloud: CloudService): Promise<CloudUser | null> {
  return new Promise((resolve) => {
    const stop = cloud.onAuthChange((user) => {
      stop();
      resolve(user);
    });
  });
}

/** Turns anything thrown into a `CloudError` (errors without a code get "unknown"). */
export function toCloudError(error: unknown): CloudError {
  if (error instanceof CloudError) return error;
  const code = (error as { code?: unknown })?.code;
  const message = error instanceof Error ? error.message : String(error);
  return new CloudError(typeof code === 'string' ? code : 'unknown', message);
}
