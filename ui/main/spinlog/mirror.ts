// The cloud copy of the spin log: one document per block (users/{uid}/spinLog/{table}-{block}) and one per
// table (users/{uid}/spinLogTables/{table}, its name and length). The changes of a few seconds are gathered
// and written in batches; play never waits for them, and a write that fails is tried again with the next change.
// Before its first write the mirror reads the cloud's tables once: a table that this machine has not played
// yet (a new machine, another machine's table) comes back from the cloud instead of being written over.

import type { CloudService } from '../../cloud/service';
import { log } from '../../log';
import { BLOCK_SIZE, type SpinBlock, type SpinLogStore, type TableInfo } from './store';

/** How long changes are gathered before the cloud copy is written (spins at a live table come slower). */
export const MIRROR_DELAY_MS = 5000;
/** Documents in one write batch (the hosted store takes at most 500, and a request of at most 10 MiB). */
export const DOCUMENTS_PER_BATCH = 100;

export interface MirrorTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface LogMirror {
  /** A log changed: its cloud copy is written within `delayMs`. */
  changed(): void;
  /** Writes what is waiting now (the screen is left, the page hides); resolves when it has been tried. */
  flushNow(): Promise<void>;
  /** Stops the timer; nothing is written after. */
  stop(): void;
}

export function blockDocumentId(table: string, index: number): string {
  return `${table}-${index}`;
}

/** The block documents of a table, read back into blocks (oldest first), and the table's length. */
function blocksOfTable(docs: { data: Record<string, unknown> }[], table: string): SpinBlock[] {
  return docs
    .map(({ data }) => data)
    .filter((data) => data.table === table && Number.isInteger(data.block))
    .map((data) => ({
      table,
      index: data.block as number,
      numbers: (data.numbers as number[]) ?? [],
      times: (data.times as number[]) ?? [],
      games: (data.games as string[]) ?? [],
      staked: (data.staked as boolean[]) ?? [],
    }))
    .sort((a, b) => a.index - b.index);
}

export function createLogMirror({
  cloud,
  uid,
  store,
  timers,
  delayMs = MIRROR_DELAY_MS,
  restored = () => {},
}: {
  cloud: CloudService;
  uid: string;
  store: SpinLogStore;
  timers: MirrorTimers;
  delayMs?: number;
  /** Tables came back from the cloud (the screen shows them). */
  restored?: () => void;
}): LogMirror {
  let timer: unknown = null;
  let stopped = false;
  let pulled = false;
  let running: Promise<void> | null = null;

  // Tables that this machine has no spin of, filled from the cloud's copy.
  const pull = async () => {
    const tableDocs = await cloud.getDocs(cloud.collection('users', uid, 'spinLogTables'));
    const wanted = tableDocs.docs.filter(({ id, data }) => (data.count as number) > 0 && store.count(id) === 0);
    if (wanted.length > 0) {
      const blockDocs = (await cloud.getDocs(cloud.collection('users', uid, 'spinLog'))).docs;
      for (const { id, data } of wanted) {
        const blocks = blocksOfTable(blockDocs, id);
        const count = blocks.reduce((sum, block) => sum + block.numbers.length, 0);
        const table: TableInfo = {
          id,
          name: String(data.name ?? id),
          createdAt: Number(data.createdAt ?? 0),
          count,
          dirtyFrom: null,
        };
        await store.restore(table, blocks);
        log.info(`[SPINLOG] Table « ${table.name} » reprise du cloud: ${count} spins`);
      }
      restored();
    }
    pulled = true;
  };

  const push = async () => {
    for (const { id } of store.tables()) {
      const unmirrored = await store.takeUnmirrored(id);
      if (!unmirrored) continue;
      const { table, blocks } = unmirrored;
      try {
        for (let start = 0; start < blocks.length; start += DOCUMENTS_PER_BATCH) {
          const batch = cloud.batch();
          for (const block of blocks.slice(start, start + DOCUMENTS_PER_BATCH)) {
            batch.set(cloud.doc('users', uid, 'spinLog', blockDocumentId(id, block.index)), {
              table: id,
              block: block.index,
              numbers: block.numbers,
              times: block.times,
              games: block.games,
              staked: block.staked,
              updatedAt: cloud.serverTimestamp(),
            });
          }
          // The table's document goes with the last batch, once its blocks are there.
          if (start + DOCUMENTS_PER_BATCH >= blocks.length) {
            batch.set(cloud.doc('users', uid, 'spinLogTables', id), {
              name: table.name,
              createdAt: table.createdAt,
              count: table.count,
              blockSize: BLOCK_SIZE,
              updatedAt: cloud.serverTimestamp(),
            });
          }
          await batch.commit();
        }
        await store.settleMirror(id, true);
      } catch (error) {
        await store.settleMirror(id, false);
        throw error;
      }
    }
  };

  const run = async () => {
    try {
      if (!pulled) await pull();
      await push();
    } catch (error) {
      // Kept on this machine: the next change tries again.
      log.warn('[SPINLOG] Copie cloud du journal reportée:', error);
    }
  };

  const flushNow = async () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
    if (stopped) return;
    // One write at a time: a flush asked for meanwhile runs after it, with what changed since.
    while (running) await running;
    running = run().finally(() => (running = null));
    await running;
  };

  return {
    changed() {
      if (stopped || timer !== null) return;
      timer = timers.setTimeout(() => {
        timer = null;
        void flushNow();
      }, delayMs);
    },
    flushNow,
    stop() {
      stopped = true;
      if (timer !== null) timers.clearTimeout(timer);
      timer = null;
    },
  };
}
