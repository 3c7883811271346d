// Where a player's spin log lives on this machine: one IndexedDB database per account, so that deleting
// the account (the settings screen) drops it whole without reading it.
import { requestResult } from './idb';

export function spinLogDatabaseName(uid: string): string {
  return `ravoline-spinlog-${uid}`;
}

/** Deletes the account's log on this machine; an open connection is asked to close first (it does). */
export async function deleteSpinLogDatabase(uid: string, factory: IDBFactory = globalThis.indexedDB): Promise<void> {
  if (!factory) return;
  await requestResult(factory.deleteDatabase(spinLogDatabaseName(uid)));
}
