// The embedded cloud's live reads: a document or query listener gets the current state, then the new
// state after every write that touches it, and ends with "permission-denied" once the signed-in account
// may no longer read it, as listeners of the hosted store do.
import { log } from '../../log';
import { isAllowed } from '../access';
import { parentPath } from '../paths';
import type { CloudError, DocSnapshot, QueryOptions, QuerySnapshot, Unsubscribe } from '../service';
import { denied, type LocalDocuments } from './documents';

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

export class LocalListeners {
  private readonly watches = new Set<Watch>();

  constructor(
    private readonly documents: LocalDocuments,
    /** The signed-in account's uid, for the access rules. */
    private readonly uid: () => string | null,
  ) {}

  onDoc(path: string, next: (s: DocSnapshot) => void, error: (e: CloudError) => void): Unsubscribe {
    return this.watch({ kind: 'doc', path, next, error, active: true });
  }

  onQuery(path: string, options: QueryOptions, next: (s: QuerySnapshot) => void, error: (e: CloudError) => void): Unsubscribe {
    return this.watch({ kind: 'query', path, options, next, error, active: true });
  }

  /** A write landed on `paths`: the listeners of those documents and of their collections get the new state. */
  written(paths: string[]): void {
    for (const watch of [...this.watches]) {
      if (!watch.active) continue;
      const touched =
        watch.kind === 'doc' ? paths.includes(watch.path) : paths.some((path) => parentPath(path) === watch.path);
      if (touched) this.deliver(watch);
    }
  }

  /** Another account (or none) is signed in: listeners it may not read end with an error. */
  userChanged(uid: string | null): void {
    for (const watch of this.watches) {
      if (watch.active && !isAllowed(uid, watch.path, 'read')) this.fail(watch, denied(watch.path));
    }
  }

  private watch(watch: Watch): Unsubscribe {
    this.watches.add(watch);
    void this.documents
      .storeReady()
      .then(() => {
        if (!watch.active) return;
        if (!isAllowed(this.uid(), watch.path, 'read')) this.fail(watch, denied(watch.path));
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

  private deliver(watch: Watch): void {
    try {
      if (watch.kind === 'doc') watch.next(this.documents.snapshot(watch.path));
      else watch.next(this.documents.runQuery(watch.path, watch.options));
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
