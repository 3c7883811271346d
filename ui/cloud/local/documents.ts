// The embedded cloud's document store: every document held in memory and written through to IndexedDB,
// reads and ordered queries under the access rules, writes queued one after another (each lands whole or
// not at all), the rule-free access a server function has, and the triggers that run after a write.
import { log } from '../../log';
import { isAllowed, type Access } from '../access';
import { docRef, parentPath } from '../paths';
import {
  CloudError,
  type CollectionQuery,
  type CollectionRef,
  type DocRef,
  type DocSnapshot,
  type DocumentData,
  type QueryDoc,
  type QueryOptions,
  type QuerySnapshot,
  type SetOptions,
} from '../service';
import { transactionDone } from '../../idb';
import { DOCUMENTS, type DocumentRecord } from './database';
import type { FailureSwitch } from './failures';
import { compareValues, fieldValue, mergeInto, randomId, setField, toRead, toStored } from './values';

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

/**
 * Runs after a write has landed, with the document's new fields (null once deleted), as a
 * document trigger of the hosted engine does; it is not awaited by the write.
 */
export type WriteTrigger = (path: string, data: DocumentData | null, context: { admin: LocalCloudAdmin }) => unknown;

export type WriteOp =
  | { kind: 'set'; path: string; data: DocumentData; merge: boolean }
  | { kind: 'update'; path: string; fields: DocumentData }
  | { kind: 'delete'; path: string };

export function denied(path: string): CloudError {
  return new CloudError('permission-denied', `Accès refusé: ${path}`);
}

/** The collection a read is of, and its order and limit. */
export function querySource(source: CollectionRef | CollectionQuery): { path: string; options: QueryOptions } {
  return source.type === 'query'
    ? { path: source.collection.path, options: source.options }
    : { path: source.path, options: {} };
}

export interface DocumentsDeps {
  /** The opened database, or null when the store could not be opened. */
  database: () => Promise<IDBDatabase | null>;
  failures: FailureSwitch;
  now: () => number;
  /** The signed-in account's uid, for the access rules. */
  uid: () => string | null;
  /** Told the paths of every write that landed. */
  onWritten: (paths: string[]) => void;
}

export class LocalDocuments {
  readonly admin: LocalCloudAdmin;

  private readonly documents = new Map<string, Record<string, unknown>>();
  private readonly triggers: WriteTrigger[] = [];
  private readonly triggerRuns = new Set<Promise<unknown>>();
  private writeQueue: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: DocumentsDeps) {
    this.admin = {
      setDoc: (path, data, opts) => this.write([{ kind: 'set', path, data, merge: opts?.merge === true }], true),
      getDoc: async (path) => {
        await deps.database();
        return this.snapshot(path);
      },
      listDocs: async (collection) => {
        await deps.database();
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
          await deps.database();
          const data = change(this.snapshot(path).data);
          await this.applyWrites([{ kind: 'set', path, data, merge: false }], true);
        }),
    };
  }

  /** The documents read from the database at start. */
  load(records: DocumentRecord[]): void {
    for (const record of records) this.documents.set(record.path, record.data);
  }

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

  async addDoc(collection: CollectionRef, data: DocumentData): Promise<DocRef> {
    const ref = docRef([collection.path, randomId(20)]);
    await this.write([{ kind: 'set', path: ref.path, data, merge: false }]);
    return ref;
  }

  /** Runs writes one after another; each call lands whole or not at all. */
  write(ops: WriteOp[], asAdmin = false): Promise<void> {
    return this.queued(() => this.applyWrites(ops, asAdmin));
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

  /** The database, once the failure switch lets the operation through; "unavailable" without one. */
  async storeReady(): Promise<IDBDatabase> {
    const db = await this.deps.database();
    const failure = this.deps.failures.take('store');
    if (failure) throw failure;
    if (!db) throw new CloudError('unavailable', 'Stockage local indisponible');
    return db;
  }

  snapshot(path: string): DocSnapshot {
    const data = this.documents.get(path);
    const id = path.slice(path.lastIndexOf('/') + 1);
    return { id, path, exists: data !== undefined, data: data === undefined ? null : (toRead(data) as DocumentData) };
  }

  runQuery(collection: string, options: QueryOptions): QuerySnapshot {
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

  private checkAccess(path: string, access: Access, created?: DocumentData): void {
    if (!isAllowed(this.deps.uid(), path, access, created)) throw denied(path);
  }

  /** Runs `work` after every write queued before it, and before any queued after it. */
  private queued(work: () => Promise<void>): Promise<void> {
    const run = this.writeQueue.then(work);
    this.writeQueue = run.catch(() => undefined);
    return run;
  }

  private async applyWrites(ops: WriteOp[], asAdmin: boolean): Promise<void> {
    const db = asAdmin ? await this.deps.database() : await this.storeReady();
    if (!db) throw new CloudError('unavailable', 'Stockage local indisponible');
    const now = this.deps.now();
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
    this.deps.onWritten([...changed.keys()]);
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
}
