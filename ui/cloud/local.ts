// LocalCloud: the embedded cloud used when the build has no Firebase project. It keeps accounts
// and documents in the web view's IndexedDB (so they survive restarts) and answers with the
// hosted service's error codes and access rules, so the page behaves the same against either.
// Its parts live in local/: the accounts, the document store and its queries, the listeners, the
// batches and the callable functions; this class puts them together behind `CloudService`.
import { log } from '../log';
import { CloudRefs } from './paths';
import type {
  CloudError,
  CloudService,
  CloudUser,
  CollectionQuery,
  CollectionRef,
  DocRef,
  DocSnapshot,
  DocumentData,
  QuerySnapshot,
  ServerTimestampSentinel,
  SetOptions,
  Unsubscribe,
  WriteBatch,
} from './service';
import { LocalAccounts } from './local/accounts';
import { LocalBatch } from './local/batch';
import { openStore, type AccountRecord, type DatabaseNames } from './local/database';
import { LocalDocuments, querySource, type LocalCloudAdmin, type WriteTrigger } from './local/documents';
import { FailureSwitch, type FailureMode } from './local/failures';
import { LocalFunctions, appendPnlEntries, hostedFunctions, type CallableHandler } from './local/functions';
import { LocalListeners } from './local/listeners';
import { SERVER_TIMESTAMP } from './local/values';

export type { FailureMode } from './local/failures';
export type { LocalCloudAdmin, WriteTrigger } from './local/documents';
export type { CallContext, CallableHandler } from './local/functions';
export { LocalTimestamp } from './local/values';

const DEFAULT_DATABASE = 'ravoline-local-cloud';
const DEFAULT_HASH_ITERATIONS = 600_000; // PBKDF2-HMAC-SHA256, current common advice

export interface LocalCloudOptions {
  databaseName?: string;
  indexedDB?: IDBFactory;
  /** Keeps the name of the database in use once an unreadable one was set aside (the page's storage). */
  databaseNames?: DatabaseNames | null;
  hashIterations?: number;
  now?: () => number;
}

/** What the player is told when the database could not be read at this start and was set aside as `name`. */
function setAsideNotice(name: string): string {
  return (
    `Les comptes et parties enregistrés sur cet ordinateur étaient illisibles : ils ont été mis de côté sans être ` +
    `effacés (base « ${name} », dans le dossier ravoline/webview/ de vos données, d'ordinaire ` +
    `~/.local/share/ravoline/webview/). Une nouvelle base est utilisée : créez un compte pour continuer.`
  );
}

export class LocalCloud extends CloudRefs implements CloudService {
  readonly kind = 'local' as const;
  readonly admin: LocalCloudAdmin;

  private readonly ready: Promise<IDBDatabase | null>;
  private readonly failures = new FailureSwitch();
  private readonly accounts: LocalAccounts;
  private readonly documents: LocalDocuments;
  private readonly listeners: LocalListeners;
  private readonly functions: LocalFunctions;
  private notice: string | null = null;

  constructor(options: LocalCloudOptions = {}) {
    super();
    const now = options.now ?? Date.now;
    const database = () => this.ready;
    const uid = () => this.accounts.currentUser()?.uid ?? null;
    this.accounts = new LocalAccounts({
      database,
      failures: this.failures,
      now,
      hashIterations: options.hashIterations ?? DEFAULT_HASH_ITERATIONS,
      onUserChange: (user) => this.listeners.userChanged(user?.uid ?? null),
    });
    this.documents = new LocalDocuments({
      database,
      failures: this.failures,
      now,
      uid,
      onWritten: (paths) => this.listeners.written(paths),
    });
    this.admin = this.documents.admin;
    this.listeners = new LocalListeners(this.documents, uid);
    this.functions = new LocalFunctions({ database, failures: this.failures, uid, admin: this.admin });
    this.ready = this.open(options, now());

    for (const [name, handler] of hostedFunctions(now)) this.registerFunction(name, handler);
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
    this.failures.set(mode, times);
  }

  registerFunction(name: string, handler: CallableHandler): void {
    this.functions.register(name, handler);
  }

  registerTrigger(trigger: WriteTrigger): void {
    this.documents.registerTrigger(trigger);
  }

  /** Resolves once every write queued so far has landed, with the triggers it ran and their writes. */
  settled(): Promise<void> {
    return this.documents.settled();
  }

  // ---- Authentication ----------------------------------------------------------------------

  currentUser(): CloudUser | null {
    return this.accounts.currentUser();
  }

  onAuthChange(callback: (user: CloudUser | null) => void): Unsubscribe {
    return this.accounts.onAuthChange(callback);
  }

  storageNotice(): string | null {
    return this.notice;
  }

  signIn(email: string, password: string): Promise<CloudUser> {
    return this.accounts.signIn(email, password);
  }

  createAccount(email: string, password: string): Promise<CloudUser> {
    return this.accounts.createAccount(email, password);
  }

  sendPasswordReset(email: string): Promise<void> {
    return this.accounts.sendPasswordReset(email);
  }

  signOut(): Promise<void> {
    return this.accounts.signOut();
  }

  reauthenticate(email: string, password: string): Promise<void> {
    return this.accounts.reauthenticate(email, password);
  }

  updatePassword(newPassword: string): Promise<void> {
    return this.accounts.updatePassword(newPassword);
  }

  updateDisplayName(displayName: string): Promise<void> {
    return this.accounts.updateDisplayName(displayName);
  }

  deleteAccount(): Promise<void> {
    return this.accounts.deleteAccount();
  }

  // ---- Documents ---------------------------------------------------------------------------

  getDoc(ref: DocRef): Promise<DocSnapshot> {
    return this.documents.getDoc(ref);
  }

  getDocs(source: CollectionRef | CollectionQuery): Promise<QuerySnapshot> {
    return this.documents.getDocs(source);
  }

  setDoc(ref: DocRef, data: DocumentData, options?: SetOptions): Promise<void> {
    return this.documents.write([{ kind: 'set', path: ref.path, data, merge: options?.merge === true }]);
  }

  updateDoc(ref: DocRef, fields: DocumentData): Promise<void> {
    return this.documents.write([{ kind: 'update', path: ref.path, fields }]);
  }

  addDoc(collection: CollectionRef, data: DocumentData): Promise<DocRef> {
    return this.documents.addDoc(collection, data);
  }

  onDoc(ref: DocRef, onNext: (s: DocSnapshot) => void, onError: (e: CloudError) => void): Unsubscribe {
    return this.listeners.onDoc(ref.path, onNext, onError);
  }

  onQuery(
    source: CollectionRef | CollectionQuery,
    onNext: (s: QuerySnapshot) => void,
    onError: (e: CloudError) => void,
  ): Unsubscribe {
    const { path, options } = querySource(source);
    return this.listeners.onQuery(path, options, onNext, onError);
  }

  batch(): WriteBatch {
    return new LocalBatch((ops) => this.documents.write(ops));
  }

  serverTimestamp(): ServerTimestampSentinel {
    return SERVER_TIMESTAMP;
  }

  // ---- Callable functions ------------------------------------------------------------------

  call(name: string, data: Record<string, unknown>): Promise<unknown> {
    return this.functions.call(name, data);
  }

  // ---- Start -------------------------------------------------------------------------------

  /**
   * Loads the documents and the kept sign-in (after setting an unreadable database aside); the auth
   * listeners learn the account either way.
   */
  private async open(options: LocalCloudOptions, now: number): Promise<IDBDatabase | null> {
    const factory = options.indexedDB ?? globalThis.indexedDB;
    let signedIn: AccountRecord | undefined;
    try {
      if (!factory) throw new Error('IndexedDB unavailable');
      const store = await openStore(factory, options.databaseName ?? DEFAULT_DATABASE, options.databaseNames ?? null, now);
      this.documents.load(store.documents);
      signedIn = store.signedIn;
      if (store.setAside) this.notice = setAsideNotice(store.setAside);
      return store.db;
    } catch (error) {
      log.error('[LocalCloud] Storage unavailable:', error);
      return null;
    } finally {
      this.accounts.restored(signedIn);
    }
  }
}
