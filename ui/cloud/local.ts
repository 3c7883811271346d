// LocalCloud: the embedded cloud used when the build has no Firebase project. It keeps accounts
// and documents in the web view's IndexedDB (so they survive restarts) and answers with the
// hosted service's error codes and access rules, so the page behaves the same against either.
import { log } from '../log';
import { isAllowed, type Access } from './access';
import { CloudRefs, docRef, parentPath } from './paths';
import {
  DELETE_ACCOUNT_DATA_FUNCTION,
  RECORD_SPIN_FUNCTION,
  REQUEST_WITHDRAWAL_FUNCTION,
  Refusal,
  acceptSpinRecord,
  accountRoot,
  affiliateDocument,
  planWithdrawal,
  pnlEntriesCollection,
  pnlEntriesFromSummary,
  pnlSummaryOwner,
  signedInCaller,
  spinsCollection,
  type WithdrawalRequest,
} from '../../firebase/functions/src/logic';
import {
  CloudError,
  type CloudService,
  type CloudTimestamp,
  type CloudUser,
  type CollectionQuery,
  type CollectionRef,
  type DocRef,
  type DocSnapshot,
  type DocumentData,
  type QueryDoc,
  type QueryOptions,
  type QuerySnapshot,
  type ServerTimestampSentinel,
  type SetOptions,
  type Unsubscribe,
  type WriteBatch,
} from './service';

// ---- Tunables --------------------------------------------------------------------------------

const DEFAULT_DATABASE = 'ravoline-local-cloud';
const DEFAULT_HASH_ITERATIONS = 600_000; // PBKDF2-HMAC-SHA256, current common advice
const MIN_PASSWORD_LENGTH = 8;
/** Failed sign-ins in a row for one address before it is locked for a while. */
const MAX_FAILED_SIGN_INS = 5;
const SIGN_IN_LOCK_MS = 5 * 60_000;
/** A password change or an account deletion needs a sign-in or re-authentication this recent, as the hosted service. */
const RECENT_LOGIN_MS = 5 * 60_000;

// ---- Public types ----------------------------------------------------------------------------

export type FailureMode = 'permission-denied' | 'network';

export interface CallContext {
  /** The caller's uid, or null when nobody is signed in. */
  uid: string | null;
  /** Rule-free access to the store, as a server-side function has. */
  admin: LocalCloudAdmin;
}

export type CallableHandler = (data: Record<string, unknown>, context: CallContext) => unknown;

/**
 * Runs after a write has landed, with the document's new fields (null once deleted), as a
 * document trigger of the hosted engine does; it is not awaited by the write.
 */
export type WriteTrigger = (path: string, data: DocumentData | null, context: { admin: LocalCloudAdmin }) => unknown;

export interface LocalCloudOptions {
  databaseName?: string;
  indexedDB?: IDBFactory;
  hashIterations?: number;
  now?: () => number;
}

/** Writes and reads that ignore the access rules and the failure switch: seeding and inspection. */
export interface LocalCloudAdmin {
  setDoc(path: string, data: DocumentData, options?: SetOptions): Promise<void>;
  getDoc(path: string): Promise<DocSnapshot>;
  /** The documents of a collection, by id. */
  listDocs(collection: string): Promise<QuerySnapshot>;
  deleteDoc(path: string): Promise<void>;
  /** Deletes the document at `path` and every document below it. */
  deleteTree(path: string): Promise<void>;
  /**
   * Reads the document and writes what `change` makes of it (its fields, or null when it is
   * missing) as one step: no other write lands in between. A throw from `change` writes nothing.
   */
  transact(path: string, change: (data: DocumentData | null) => DocumentData): Promise<void>;
}

// ---- Stored values ---------------------------------------------------------------------------

/** A stored time read back. Written as a Date, a server timestamp or a timestamp read earlier. */
export class LocalTimestamp implements CloudTimestamp {
  constructor(private readonly millis: number) {}
  toDate(): Date {
    return new Date(this.millis);
  }
  toMillis(): number {
    return this.millis;
  }
  get seconds(): number {
    return Math.floor(this.millis / 1000);
  }
  toJSON(): string {
    return this.toDate().toISOString();
  }
}

const SERVER_TIMESTAMP = Object.freeze({ __brand: 'serverTimestamp' }) as unknown as ServerTimestampSentinel;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function invalid(message: string): CloudError {
  return new CloudError('invalid-argument', message);
}

/** Validates a written value the way the hosted store does and turns times into Dates. */
function toStored(value: unknown, field: string, now: number, inArray = false): unknown {
  if (value === SERVER_TIMESTAMP) return new Date(now);
  if (value instanceof LocalTimestamp) return value.toDate();
  if (value instanceof Date) return new Date(value.getTime());
  if (value === null || typeof value === 'string' || typeof value === 'boolean' || typeof value === 'number') {
    return value;
  }
  if (Array.isArray(value)) {
    if (inArray) throw invalid(`Listes imbriquées non prises en charge (champ ${field})`);
    return value.map((item) => toStored(item, field, now, true));
  }
  if (isPlainObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) out[key] = toStored(item, field ? `${field}.${key}` : key, now);
    return out;
  }
  throw invalid(`Valeur non prise en charge: ${String(value)} (champ ${field})`);
}

/** A deep copy for the caller, with stored times as timestamps. */
function toRead(value: unknown): unknown {
  if (value instanceof Date) return new LocalTimestamp(value.getTime());
  if (Array.isArray(value)) return value.map(toRead);
  if (isPlainObject(value)) {
    const out: Record<string, unknown> = {};
    for (const [key, item] of Object.entries(value)) out[key] = toRead(item);
    return out;
  }
  return value;
}

/** Merge as the hosted store does: maps are merged key by key, everything else is replaced. */
function mergeInto(target: Record<string, unknown>, source: Record<string, unknown>): Record<string, unknown> {
  const out = { ...target };
  for (const [key, value] of Object.entries(source)) {
    const existing = out[key];
    out[key] = isPlainObject(value) && isPlainObject(existing) ? mergeInto(existing, value) : value;
  }
  return out;
}

/** Sets one field of an update; "a.b" reaches into the map "a", creating it when needed. */
function setField(target: Record<string, unknown>, fieldPath: string, value: unknown): void {
  const keys = fieldPath.split('.');
  let node = target;
  for (const key of keys.slice(0, -1)) {
    const next = node[key];
    node = node[key] = isPlainObject(next) ? { ...next } : {};
  }
  node[keys[keys.length - 1]] = value;
}

// Order of value types in a query, as the hosted store sorts mixed fields.
function typeRank(value: unknown): number {
  if (value === null) return 0;
  if (typeof value === 'boolean') return 1;
  if (typeof value === 'number') return 2;
  if (value instanceof Date) return 3;
  if (typeof value === 'string') return 4;
  if (Array.isArray(value)) return 5;
  return 6;
}

function compareValues(a: unknown, b: unknown): number {
  const rank = typeRank(a) - typeRank(b);
  if (rank !== 0) return rank;
  if (a instanceof Date && b instanceof Date) return a.getTime() - b.getTime();
  if (typeof a === 'number' || typeof a === 'boolean') return Number(a) - Number(b);
  if (typeof a === 'string') return a < (b as string) ? -1 : a > (b as string) ? 1 : 0;
  return 0;
}

function fieldValue(data: Record<string, unknown>, fieldPath: string): unknown {
  let node: unknown = data;
  for (const key of fieldPath.split('.')) {
    if (!isPlainObject(node) || !(key in node)) return undefined;
    node = node[key];
  }
  return node;
}

// ---- Access rules (access.ts) -----------------------------------------------------------------

function denied(path: string): CloudError {
  return new CloudError('permission-denied', `Accès refusé: ${path}`);
}

// ---- IndexedDB -------------------------------------------------------------------------------

const ACCOUNTS = 'accounts';
const DOCUMENTS = 'documents';
const META = 'meta';
const SESSION_KEY = 'session';

interface AccountRecord {
  email: string;
  uid: string;
  displayName: string | null;
  salt: Uint8Array;
  hash: Uint8Array;
  iterations: number;
}

interface DocumentRecord {
  path: string;
  data: Record<string, unknown>;
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function transactionDone(transaction: IDBTransaction): Promise<void> {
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

// ---- Passwords -------------------------------------------------------------------------------

async function derivePasswordHash(password: string, salt: Uint8Array, iterations: number): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', new TextEncoder().encode(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    key,
    256,
  );
  return new Uint8Array(bits);
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference |= a[i] ^ b[i];
  return difference === 0;
}

const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

function randomId(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return Array.from(bytes, (byte) => ID_ALPHABET[byte % ID_ALPHABET.length]).join('');
}

function looksLikeEmail(email: string): boolean {
  return /^[^\s@]+@[^\s@]+$/.test(email);
}

// ---- Writes and listeners --------------------------------------------------------------------

type WriteOp =
  | { kind: 'set'; path: string; data: DocumentData; merge: boolean }
  | { kind: 'update'; path: string; fields: DocumentData }
  | { kind: 'delete'; path: string };

type Watch =
  | { kind: 'doc'; path: string; next: (s: DocSnapshot) => void; error: (e: CloudError) => void; active: boolean }
  | {
      kind: 'query';
      path: string;
      options: QueryOptions;
      next: (s: QuerySnapshot) => void;
      error: (e: CloudError) => void;
      active: boolean;
    };

class LocalBatch implements WriteBatch {
  private readonly ops: WriteOp[] = [];
  private committed = false;
  constructor(private readonly run: (ops: WriteOp[]) => Promise<void>) {}
  set(ref: DocRef, data: DocumentData, options?: SetOptions): WriteBatch {
    this.ops.push({ kind: 'set', path: ref.path, data, merge: options?.merge === true });
    return this;
  }
  update(ref: DocRef, fields: DocumentData): WriteBatch {
    this.ops.push({ kind: 'update', path: ref.path, fields });
    return this;
  }
  commit(): Promise<void> {
    if (this.committed) return Promise.reject(new CloudError('failed-precondition', 'Lot déjà envoyé'));
    this.committed = true;
    return this.run(this.ops);
  }
}

// ---- The service -----------------------------------------------------------------------------

export class LocalCloud extends CloudRefs implements CloudService {
  readonly kind = 'local' as const;
  readonly admin: LocalCloudAdmin;

  private readonly now: () => number;
  private readonly hashIterations: number;
  private readonly ready: Promise<IDBDatabase | null>;
  private readonly documents = new Map<string, Record<string, unknown>>();
  private readonly watches = new Set<Watch>();
  private readonly authListeners = new Set<(user: CloudUser | null) => void>();
  private readonly functions = new Map<string, CallableHandler>();
  private readonly triggers: WriteTrigger[] = [];
  private readonly triggerRuns = new Set<Promise<unknown>>();
  private readonly failedSignIns = new Map<string, { count: number; last: number }>();
  private user: CloudUser | null = null;
  private authKnown = false;
  private lastLoginAt = 0;
  private failure: { mode: FailureMode; remaining: number } | null = null;
  private writeQueue: Promise<unknown> = Promise.resolve();

  constructor(options: LocalCloudOptions = {}) {
    super();
    this.now = options.now ?? Date.now;
    this.hashIterations = options.hashIterations ?? DEFAULT_HASH_ITERATIONS;
    this.ready = this.open(options.indexedDB ?? globalThis.indexedDB, options.databaseName ?? DEFAULT_DATABASE);
    this.admin = {
      setDoc: (path, data, opts) => this.write([{ kind: 'set', path, data, merge: opts?.merge === true }], true),
      getDoc: async (path) => {
        await this.ready;
        return this.snapshot(path);
      },
      listDocs: async (collection) => {
        await this.ready;
        return this.runQuery(collection, {});
      },
      deleteDoc: (path) => this.write([{ kind: 'delete', path }], true),
      deleteTree: (path) =>
        this.queued(async () => {
          const below = [...this.documents.keys()].filter((p) => p === path || p.startsWith(`${path}/`));
          await this.applyWrites(below.map((p) => ({ kind: 'delete', path: p })), true);
        }),
      transact: (path, change) =>
        this.queued(async () => {
          await this.ready;
          const data = change(this.snapshot(path).data);
          await this.applyWrites([{ kind: 'set', path, data, merge: false }], true);
        }),
    };
    // The hosted engine's server behaviours (firebase/functions), on the same rules.
    this.registerFunction(RECORD_SPIN_FUNCTION, recordSpin);
    this.registerFunction(REQUEST_WITHDRAWAL_FUNCTION, (_data, context) => requestWithdrawal(context, this.now()));
    this.registerFunction(DELETE_ACCOUNT_DATA_FUNCTION, (_data, context) => deleteAccountData(context));
    this.registerTrigger(appendPnlEntries);
  }

  /** Resolves once the stored accounts, documents and sign-in have been loaded. */
  async whenReady(): Promise<void> {
    await this.ready;
  }

  /** Closes the database (a test's way of ending a run before opening a new instance). */
  async close(): Promise<void> {
    (await this.ready)?.close();
  }

  /**
   * Makes the next operations fail as the hosted service would: "permission-denied" for the
   * document store and functions, "network" for everything (sign-in included). `times` limits
   * it to that many operations; `null` turns it off.
   */
  setFailure(mode: FailureMode | null, times = Infinity): void {
    this.failure = mode ? { mode, remaining: times } : null;
  }

  registerFunction(name: string, handler: CallableHandler): void {
    this.functions.set(name, handler);
  }

  registerTrigger(trigger: WriteTrigger): void {
    this.triggers.push(trigger);
  }

  /** Resolves once every write queued so far has landed, with the triggers it ran and their writes. */
  async settled(): Promise<void> {
    let queue: Promise<unknown>;
    do {
      queue = this.writeQueue;
      await Promise.all([queue, ...this.triggerRuns]);
    } while (queue !== this.writeQueue || this.triggerRuns.size > 0);
  }

  // ---- Authentication ----------------------------------------------------------------------

  currentUser(): CloudUser | null {
    return this.user;
  }

  onAuthChange(callback: (user: CloudUser | null) => void): Unsubscribe {
    this.authListeners.add(callback);
    if (this.authKnown) {
      queueMicrotask(() => {
        if (this.authListeners.has(callback)) callback(this.user);
      });
    }
    return () => {
      this.authListeners.delete(callback);
    };
  }

  async signIn(email: string, password: string): Promise<CloudUser> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (password === '') throw new CloudError('auth/missing-password', 'Mot de passe manquant');
    this.checkNotLocked(key);
    const account = await this.findAccount(db, key);
    if (!account || !(await this.passwordMatches(account, password))) {
      this.noteFailedSignIn(key);
      throw new CloudError('auth/invalid-credential', 'Email ou mot de passe incorrect');
    }
    this.failedSignIns.delete(key);
    await this.setSession(db, account);
    return this.user!;
  }

  async createAccount(email: string, password: string): Promise<CloudUser> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (password.length < MIN_PASSWORD_LENGTH) {
      throw new CloudError('auth/weak-password', 'Mot de passe trop faible (min 8 caractères)');
    }
    const salt = crypto.getRandomValues(new Uint8Array(16));
    const account: AccountRecord = {
      email: key,
      uid: randomId(28),
      displayName: null,
      salt,
      hash: await derivePasswordHash(password, salt, this.hashIterations),
      iterations: this.hashIterations,
    };
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    const added = requestResult(transaction.objectStore(ACCOUNTS).add(account));
    try {
      await Promise.all([added, transactionDone(transaction)]);
    } catch (error) {
      if ((error as DOMException)?.name === 'ConstraintError') {
        throw new CloudError('auth/email-already-in-use', 'Cet email est déjà utilisé');
      }
      throw new CloudError('auth/internal-error', String(error));
    }
    await this.setSession(db, account);
    return this.user!;
  }

  /** Local accounts have no mail service: the request is refused for an existing account. */
  async sendPasswordReset(email: string): Promise<void> {
    const db = await this.authReady();
    const key = email.trim().toLowerCase();
    if (!looksLikeEmail(key)) throw new CloudError('auth/invalid-email', 'Email invalide');
    if (!(await this.findAccount(db, key))) throw new CloudError('auth/user-not-found', 'Aucun compte avec cet email');
    throw new CloudError(
      'auth/operation-not-allowed',
      "Pas d'envoi d'email pour un compte local: la réinitialisation n'est pas disponible",
    );
  }

  async signOut(): Promise<void> {
    const db = await this.ready;
    if (db) {
      const transaction = db.transaction(META, 'readwrite');
      transaction.objectStore(META).delete(SESSION_KEY);
      await transactionDone(transaction);
    }
    this.lastLoginAt = 0;
    this.changeUser(null);
  }

  async reauthenticate(email: string, password: string): Promise<void> {
    const db = await this.authReady();
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    const key = email.trim().toLowerCase();
    if (key !== this.user.email) throw new CloudError('auth/user-mismatch', 'Ce compte ne correspond pas');
    this.checkNotLocked(key);
    const account = await this.findAccount(db, key);
    if (!account || !(await this.passwordMatches(account, password))) {
      this.noteFailedSignIn(key);
      throw new CloudError('auth/wrong-password', 'Mot de passe incorrect');
    }
    this.failedSignIns.delete(key);
    this.lastLoginAt = this.now();
  }

  async updatePassword(newPassword: string): Promise<void> {
    const db = await this.authReady();
    this.checkRecentLogin('Reconnectez-vous avant de changer le mot de passe');
    if (newPassword.length < MIN_PASSWORD_LENGTH) {
      throw new CloudError('auth/weak-password', 'Mot de passe trop faible (min 8 caractères)');
    }
    const account = await this.signedInAccount(db);
    account.salt = crypto.getRandomValues(new Uint8Array(16));
    account.iterations = this.hashIterations;
    account.hash = await derivePasswordHash(newPassword, account.salt, account.iterations);
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    transaction.objectStore(ACCOUNTS).put(account);
    await transactionDone(transaction);
  }

  /** Changes the account's display name (an empty name removes it); no sign-in notification, as the hosted service. */
  async updateDisplayName(displayName: string): Promise<void> {
    const db = await this.authReady();
    const account = await this.signedInAccount(db);
    account.displayName = displayName === '' ? null : displayName;
    const transaction = db.transaction(ACCOUNTS, 'readwrite');
    transaction.objectStore(ACCOUNTS).put(account);
    await transactionDone(transaction);
    this.user = accountUser(account);
  }

  /** Deletes the signed-in account (after a recent sign-in, as the hosted service) and signs it out. */
  async deleteAccount(): Promise<void> {
    const db = await this.authReady();
    this.checkRecentLogin('Reconnectez-vous avant de supprimer le compte');
    const account = await this.signedInAccount(db);
    const transaction = db.transaction([ACCOUNTS, META], 'readwrite');
    transaction.objectStore(ACCOUNTS).delete(account.email);
    transaction.objectStore(META).delete(SESSION_KEY);
    await transactionDone(transaction);
    this.lastLoginAt = 0;
    this.changeUser(null);
  }

  // ---- Documents ---------------------------------------------------------------------------

  async getDoc(ref: DocRef): Promise<DocSnapshot> {
    await this.storeReady();
    this.checkAccess(ref.path, 'read');
    return this.snapshot(ref.path);
  }

  async getDocs(source: CollectionRef | CollectionQuery): Promise<QuerySnapshot> {
    await this.storeReady();
    const { path, options } = querySource(source);
    this.checkAccess(path, 'read');
    return this.runQuery(path, options);
  }

  setDoc(ref: DocRef, data: DocumentData, options?: SetOptions): Promise<void> {
    return this.write([{ kind: 'set', path: ref.path, data, merge: options?.merge === true }]);
  }

  updateDoc(ref: DocRef, fields: DocumentData): Promise<void> {
    return this.write([{ kind: 'update', path: ref.path, fields }]);
  }

  async addDoc(collection: CollectionRef, data: DocumentData): Promise<DocRef> {
    const ref = docRef([collection.path, randomId(20)]);
    await this.write([{ kind: 'set', path: ref.path, data, merge: false }]);
    return ref;
  }

  onDoc(ref: DocRef, onNext: (s: DocSnapshot) => void, onError: (e: CloudError) => void): Unsubscribe {
    return this.watch({ kind: 'doc', path: ref.path, next: onNext, error: onError, active: true });
  }

  onQuery(
    source: CollectionRef | CollectionQuery,
    onNext: (s: QuerySnapshot) => void,
    onError: (e: CloudError) => void,
  ): Unsubscribe {
    const { path, options } = querySource(source);
    return this.watch({ kind: 'query', path, options, next: onNext, error: onError, active: true });
  }

  batch(): WriteBatch {
    return new LocalBatch((ops) => this.write(ops));
  }

  serverTimestamp(): ServerTimestampSentinel {
    return SERVER_TIMESTAMP;
  }

  // ---- Callable functions ------------------------------------------------------------------

  async call(name: string, data: Record<string, unknown>): Promise<unknown> {
    await this.ready;
    const failure = this.takeFailure('functions');
    if (failure) throw failure;
    const handler = this.functions.get(name);
    if (!handler) throw new CloudError('functions/not-found', `Fonction inconnue: ${name}`);
    const payload = JSON.parse(JSON.stringify(data ?? {})) as Record<string, unknown>;
    try {
      const answer = await handler(payload, { uid: this.user?.uid ?? null, admin: this.admin });
      return answer === undefined ? null : JSON.parse(JSON.stringify(answer));
    } catch (error) {
      if (error instanceof CloudError) throw error;
      throw new CloudError('functions/internal', 'Erreur interne de la fonction');
    }
  }

  // ---- Inner workings ----------------------------------------------------------------------

  private async open(factory: IDBFactory | undefined, name: string): Promise<IDBDatabase | null> {
    try {
      if (!factory) throw new Error('IndexedDB unavailable');
      const db = await openDatabase(factory, name);
      const transaction = db.transaction([DOCUMENTS, META], 'readonly');
      const [records, session] = await Promise.all([
        requestResult(transaction.objectStore(DOCUMENTS).getAll() as IDBRequest<DocumentRecord[]>),
        requestResult(transaction.objectStore(META).get(SESSION_KEY) as IDBRequest<{ uid: string } | undefined>),
      ]);
      for (const record of records) this.documents.set(record.path, record.data);
      if (session) {
        const accounts = db.transaction(ACCOUNTS, 'readonly').objectStore(ACCOUNTS);
        const account = await requestResult(accounts.index('uid').get(session.uid) as IDBRequest<AccountRecord | undefined>);
        if (account) this.user = accountUser(account);
      }
      return db;
    } catch (error) {
      log.error('[LocalCloud] Storage unavailable:', error);
      return null;
    } finally {
      this.authKnown = true;
      this.notifyAuth();
    }
  }

  private async authReady(): Promise<IDBDatabase> {
    const db = await this.ready;
    const failure = this.takeFailure('auth');
    if (failure) throw failure;
    if (!db) throw new CloudError('auth/internal-error', 'Stockage local indisponible');
    return db;
  }

  private async storeReady(): Promise<IDBDatabase> {
    const db = await this.ready;
    const failure = this.takeFailure('store');
    if (failure) throw failure;
    if (!db) throw new CloudError('unavailable', 'Stockage local indisponible');
    return db;
  }

  private takeFailure(area: 'auth' | 'store' | 'functions'): CloudError | null {
    const failure = this.failure;
    if (!failure || (area === 'auth' && failure.mode === 'permission-denied')) return null;
    if (--failure.remaining <= 0) this.failure = null;
    if (failure.mode === 'network') {
      if (area === 'auth') return new CloudError('auth/network-request-failed', 'Erreur réseau');
      if (area === 'functions') return new CloudError('functions/unavailable', 'Service injoignable');
      return new CloudError('unavailable', 'Service injoignable');
    }
    return area === 'functions'
      ? new CloudError('functions/permission-denied', 'Accès refusé')
      : new CloudError('permission-denied', 'Accès refusé');
  }

  private checkAccess(path: string, access: Access, created?: DocumentData): void {
    if (!isAllowed(this.user?.uid ?? null, path, access, created)) throw denied(path);
  }

  private checkRecentLogin(message: string): void {
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    if (this.now() - this.lastLoginAt > RECENT_LOGIN_MS) throw new CloudError('auth/requires-recent-login', message);
  }

  private async signedInAccount(db: IDBDatabase): Promise<AccountRecord> {
    if (!this.user) throw new CloudError('auth/no-current-user', 'Aucun compte connecté');
    const account = await this.findAccount(db, this.user.email!);
    if (!account) throw new CloudError('auth/user-not-found', 'Aucun compte avec cet email');
    return account;
  }

  private findAccount(db: IDBDatabase, email: string): Promise<AccountRecord | undefined> {
    const transaction = db.transaction(ACCOUNTS, 'readonly');
    return requestResult(transaction.objectStore(ACCOUNTS).get(email) as IDBRequest<AccountRecord | undefined>);
  }

  private async passwordMatches(account: AccountRecord, password: string): Promise<boolean> {
    return sameBytes(await derivePasswordHash(password, account.salt, account.iterations), account.hash);
  }

  private checkNotLocked(email: string): void {
    const failures = this.failedSignIns.get(email);
    if (!failures) return;
    if (this.now() - failures.last >= SIGN_IN_LOCK_MS) this.failedSignIns.delete(email);
    else if (failures.count >= MAX_FAILED_SIGN_INS) {
      throw new CloudError('auth/too-many-requests', 'Trop de tentatives, réessayez plus tard');
    }
  }

  private noteFailedSignIn(email: string): void {
    const count = (this.failedSignIns.get(email)?.count ?? 0) + 1;
    this.failedSignIns.set(email, { count, last: this.now() });
  }

  private async setSession(db: IDBDatabase, account: AccountRecord): Promise<void> {
    const transaction = db.transaction(META, 'readwrite');
    transaction.objectStore(META).put({ uid: account.uid }, SESSION_KEY);
    await transactionDone(transaction);
    this.lastLoginAt = this.now();
    this.changeUser(accountUser(account));
  }

  private changeUser(user: CloudUser | null): void {
    this.user = user;
    this.notifyAuth();
    // Listeners the new account may not read end with an error, as they do on the hosted store.
    for (const watch of this.watches) {
      if (watch.active && !isAllowed(user?.uid ?? null, watch.path, 'read')) this.fail(watch, denied(watch.path));
    }
  }

  private notifyAuth(): void {
    for (const listener of [...this.authListeners]) {
      try {
        listener(this.user);
      } catch (error) {
        log.error('[LocalCloud] Auth listener failed:', error);
      }
    }
  }

  private snapshot(path: string): DocSnapshot {
    const data = this.documents.get(path);
    const id = path.slice(path.lastIndexOf('/') + 1);
    return { id, path, exists: data !== undefined, data: data === undefined ? null : (toRead(data) as DocumentData) };
  }

  private runQuery(collection: string, options: QueryOptions): QuerySnapshot {
    let rows: Array<{ path: string; data: Record<string, unknown> }> = [];
    for (const [path, data] of this.documents) {
      if (parentPath(path) === collection) rows.push({ path, data });
    }
    const sign = options.direction === 'desc' ? -1 : 1;
    const byId = (a: { path: string }, b: { path: string }) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);
    if (options.orderBy) {
      const field = options.orderBy;
      rows = rows.filter((row) => fieldValue(row.data, field) !== undefined);
      rows.sort((a, b) => sign * (compareValues(fieldValue(a.data, field), fieldValue(b.data, field)) || byId(a, b)));
    } else {
      rows.sort(byId);
    }
    if (options.limit !== undefined) rows = rows.slice(0, Math.max(0, options.limit));
    const docs: QueryDoc[] = rows.map(({ path, data }) => ({
      id: path.slice(path.lastIndexOf('/') + 1),
      path,
      data: toRead(data) as DocumentData,
    }));
    return { docs };
  }

  /** Runs writes one after another; each call lands whole or not at all. */
  private write(ops: WriteOp[], asAdmin = false): Promise<void> {
    return this.queued(() => this.applyWrites(ops, asAdmin));
  }

  /** Runs `work` after every write queued before it, and before any queued after it. */
  private queued(work: () => Promise<void>): Promise<void> {
    const run = this.writeQueue.then(work);
    this.writeQueue = run.catch(() => undefined);
    return run;
  }

  private async applyWrites(ops: WriteOp[], asAdmin: boolean): Promise<void> {
    const db = asAdmin ? await this.ready : await this.storeReady();
    if (!db) throw new CloudError('unavailable', 'Stockage local indisponible');
    const now = this.now();
    const changed = new Map<string, Record<string, unknown> | undefined>();
    const current = (path: string) => (changed.has(path) ? changed.get(path) : this.documents.get(path));
    for (const op of ops) {
      docRef([op.path]); // rejects a malformed path
      const existing = current(op.path);
      const check = (access: Access, created?: DocumentData) => {
        if (!asAdmin) this.checkAccess(op.path, access, created);
      };
      if (op.kind === 'delete') {
        check('delete');
        changed.set(op.path, undefined);
      } else if (op.kind === 'set') {
        const data = toStored(op.data, '', now) as Record<string, unknown>;
        if (existing) check('update');
        else check('create', data);
        changed.set(op.path, op.merge && existing ? mergeInto(existing, data) : data);
      } else {
        if (!existing) throw new CloudError('not-found', `Document absent: ${op.path}`);
        check('update');
        const next = { ...existing };
        for (const [field, value] of Object.entries(op.fields)) setField(next, field, toStored(value, field, now));
        changed.set(op.path, next);
      }
    }
    const transaction = db.transaction(DOCUMENTS, 'readwrite');
    const store = transaction.objectStore(DOCUMENTS);
    for (const [path, data] of changed) {
      if (data === undefined) store.delete(path);
      else store.put({ path, data } satisfies DocumentRecord);
    }
    try {
      await transactionDone(transaction);
    } catch (error) {
      throw new CloudError('unavailable', `Écriture impossible: ${String(error)}`);
    }
    for (const [path, data] of changed) {
      if (data === undefined) this.documents.delete(path);
      else this.documents.set(path, data);
    }
    this.notifyWatches([...changed.keys()]);
    this.runTriggers(changed);
  }

  private runTriggers(changed: Map<string, Record<string, unknown> | undefined>): void {
    for (const [path, data] of changed) {
      for (const trigger of this.triggers) {
        const fields = data === undefined ? null : (toRead(data) as DocumentData);
        const run: Promise<unknown> = Promise.resolve()
          .then(() => trigger(path, fields, { admin: this.admin }))
          .catch((error) => log.error('[LocalCloud] Trigger failed:', path, error))
          .finally(() => this.triggerRuns.delete(run));
        this.triggerRuns.add(run);
      }
    }
  }

  private watch(watch: Watch): Unsubscribe {
    this.watches.add(watch);
    void this.storeReady()
      .then(() => {
        if (!watch.active) return;
        if (!isAllowed(this.user?.uid ?? null, watch.path, 'read')) this.fail(watch, denied(watch.path));
        else this.deliver(watch);
      })
      .catch((error: CloudError) => {
        if (watch.active) this.fail(watch, error);
      });
    return () => {
      watch.active = false;
      this.watches.delete(watch);
    };
  }

  private notifyWatches(paths: string[]): void {
    for (const watch of [...this.watches]) {
      if (!watch.active) continue;
      const touched =
        watch.kind === 'doc' ? paths.includes(watch.path) : paths.some((path) => parentPath(path) === watch.path);
      if (touched) this.deliver(watch);
    }
  }

  private deliver(watch: Watch): void {
    try {
      if (watch.kind === 'doc') watch.next(this.snapshot(watch.path));
      else watch.next(this.runQuery(watch.path, watch.options));
    } catch (error) {
      log.error('[LocalCloud] Listener failed:', error);
    }
  }

  private fail(watch: Watch, error: CloudError): void {
    watch.active = false;
    this.watches.delete(watch);
    try {
      watch.error(error);
    } catch (failure) {
      log.error('[LocalCloud] Listener failed:', failure);
    }
  }
}

function querySource(source: CollectionRef | CollectionQuery): { path: string; options: QueryOptions } {
  return source.type === 'query'
    ? { path: source.collection.path, options: source.options }
    : { path: source.path, options: {} };
}

function accountUser(account: AccountRecord): CloudUser {
  return Object.freeze({ uid: account.uid, email: account.email, displayName: account.displayName });
}

/** Runs a callable's rules; a Refusal reaches the page as the hosted callable error of that code. */
async function refusalsAnswered<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    if (error instanceof Refusal) throw new CloudError(`functions/${error.code}`, error.message);
    throw error;
  }
}

/** quintarRecordSpin: keeps each record under the caller's own documents. */
function recordSpin(data: Record<string, unknown>, { uid, admin }: CallContext): Promise<unknown> {
  return refusalsAnswered(async () => {
    const fields = acceptSpinRecord(uid, data);
    await admin.setDoc([...spinsCollection(uid as string), randomId(20)].join('/'), { ...fields, createdAt: SERVER_TIMESTAMP });
    return { ok: true };
  });
}

/** requestWithdrawal: the referral earnings move to pending in one step with the request. */
function requestWithdrawal({ uid, admin }: CallContext, now: number): Promise<unknown> {
  return refusalsAnswered(async () => {
    const caller = signedInCaller(uid, 'demander un retrait');
    let request: WithdrawalRequest | null = null;
    await admin.transact(affiliateDocument(caller).join('/'), (record) => {
      const plan = planWithdrawal(caller, record, now);
      request = plan.request;
      return { ...record, ...plan.update };
    });
    const { amount, id } = request!;
    return { amount, id };
  });
}

/** deleteAccountData: everything under users/{caller uid}. */
function deleteAccountData({ uid, admin }: CallContext): Promise<unknown> {
  return refusalsAnswered(async () => {
    const caller = signedInCaller(uid, 'supprimer le compte');
    await admin.deleteTree(accountRoot(caller).join('/'));
    return { ok: true };
  });
}

/** Appends every profit entry of a flushed batch to the player's pnl_entries list. */
async function appendPnlEntries(path: string, data: DocumentData | null, { admin }: { admin: LocalCloudAdmin }) {
  const uid = pnlSummaryOwner(path.split('/'));
  if (!uid || !data) return;
  const list = pnlEntriesCollection(uid).join('/');
  await Promise.all(pnlEntriesFromSummary(data).map(({ id, fields }) => admin.setDoc(`${list}/${id}`, fields)));
}
