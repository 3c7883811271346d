// The embedded cloud's write batch: collects writes and hands them to the document store as one
// write, which lands whole or not at all; a batch is sent once.
import { CloudError, type DocRef, type DocumentData, type SetOptions, type WriteBatch } from '../service';
import type { WriteOp } from './documents';

export class LocalBatch implements WriteBatch {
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
