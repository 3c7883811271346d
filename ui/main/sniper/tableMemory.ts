// Each table's own memory: SNIPER's learned memory (memory.ts) and what is known of the table's dealer (the
// profile being counted, the dealer-change baseline, the throw distances of the session learning and the
// CUSUM over the signed throws). A switch of table leaves the game alone and swaps these: the old table's are
// written to page storage, the new table's read from it. The default table (null) keeps the memory's first
// keys; the table whose memory is live is kept too, so that a restart reads the same table's.

import { log } from '../../log';
import type { PageStorage } from '../game/platform';
import type { SessionLearning } from '../predictors/trackers';
import type { DealerBaseline, DealerChangeDetector } from './dealer';
import type { ChangeDetector } from './models/changeDetector';
import { forgetMemory, loadMemory, saveMemory } from './memory';
import { type SniperState, openDealerProfile } from './state';

/** Page storage of the table whose memory is live (absent: the default table). */
export const LIVE_TABLE_KEY = 'rv_sniper_table';
/** Page storage of the default table's dealer; another table's adds ":" and its id. */
export const DEALER_KEY = 'rv_dealer';

export const dealerKeyOf = (table: string | null) => (table === null ? DEALER_KEY : `${DEALER_KEY}:${table}`);

/** The dealer's part of a table's memory, as it is stored. */
export interface DealerMemory {
  /** The dealer profile the outcomes are counted in. */
  profile: string;
  baseline: DealerBaseline | null;
  lastChangeTour: number;
  /** The session learning's unsigned throw distances, newest last. */
  throwDistances: number[];
  cusum: Pick<ChangeDetector, 'upper' | 'lower' | 'target' | 'count' | 'lastAlarm'>;
}

/** What the table's memory is read from and written into. */
export interface TableParts {
  sniper: SniperState;
  detector: DealerChangeDetector;
  learning: SessionLearning;
  cusum: ChangeDetector;
}

type Raw = Record<string, unknown>;
const isObject = (value: unknown): value is Raw => typeof value === 'object' && value !== null && !Array.isArray(value);
const isFinite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isCount = (value: unknown): value is number => isFinite(value) && value >= 0;
/** Unsigned wheel distances run from 0 to 18. */
const isThrow = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0 && (value as number) <= 18;

function dealerMemoryOf({ sniper, detector, learning, cusum }: TableParts): DealerMemory {
  const { upper, lower, target, count, lastAlarm } = cusum;
  return {
    profile: sniper.currentDealerKey,
    baseline: detector.baseline && { ...detector.baseline },
    lastChangeTour: detector.lastChangeTour,
    throwDistances: [...learning.signatureDistances],
    cusum: { upper, lower, target, count, lastAlarm },
  };
}

/**
 * The stored dealer of a table into the parts; a value out of shape leaves its part as a new dealer's, and
 * without a stored dealer (a table played for the first time) the dealer is new.
 */
function restoreDealer(parts: TableParts, stored: unknown, newProfile: () => string): void {
  const { sniper, detector, learning, cusum } = parts;
  const raw = isObject(stored) ? stored : {};
  openDealerProfile(sniper, typeof raw.profile === 'string' && raw.profile !== '' ? raw.profile : newProfile());

  detector.reset();
  const baseline = raw.baseline;
  if (isObject(baseline) && isFinite(baseline.signature) && isCount(baseline.variance)) {
    detector.baseline = { signature: baseline.signature, variance: baseline.variance };
  }
  if (isCount(raw.lastChangeTour)) detector.lastChangeTour = raw.lastChangeTour;

  learning.clearDistances();
  if (Array.isArray(raw.throwDistances)) learning.signatureDistances = raw.throwDistances.filter(isThrow).slice(-30);

  cusum.fullReset();
  const saved = raw.cusum;
  if (isObject(saved) && isCount(saved.upper) && isCount(saved.lower) && isFinite(saved.target) && isCount(saved.count) && isCount(saved.lastAlarm)) {
    Object.assign(cusum, { upper: saved.upper, lower: saved.lower, target: saved.target, count: saved.count, lastAlarm: saved.lastAlarm });
  }
}

function readStored(storage: PageStorage, key: string): unknown {
  try {
    const text = storage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    // A damaged record is a new dealer.
    return null;
  }
}

function write(storage: PageStorage, key: string, value: string | null): void {
  try {
    if (value === null) storage.removeItem(key);
    else storage.setItem(key, value);
  } catch {
    // Full or unavailable storage: the memory stays in this screen only.
  }
}

export interface TableMemory {
  /** The table whose memory is live (null: the default table). */
  readonly table: string | null;
  /** Writes the live table's SNIPER memory (what a judged run does every fifth number). */
  save(): void;
  /** The memory becomes `table`'s: the live one is written for its table first. */
  use(table: string | null): void;
}

/** Reads the live table's SNIPER memory into the parts (the screen is being created). */
export function openTableMemory(storage: PageStorage, parts: TableParts, newProfile: () => string): TableMemory {
  let table: string | null = null;
  try {
    table = storage.getItem(LIVE_TABLE_KEY) || null;
  } catch {
    // Unavailable storage: the default table's memory.
  }
  loadMemory(storage, parts.sniper, table);
  return {
    get table() {
      return table;
    },
    save: () => saveMemory(storage, parts.sniper, table),
    use(next) {
      if (next === table) return;
      saveMemory(storage, parts.sniper, table);
      write(storage, dealerKeyOf(table), JSON.stringify(dealerMemoryOf(parts)));
      table = next;
      write(storage, LIVE_TABLE_KEY, next);
      forgetMemory(parts.sniper);
      loadMemory(storage, parts.sniper, next);
      restoreDealer(parts, readStored(storage, dealerKeyOf(next)), newProfile);
      log.info(`[SNIPER] 📂 Mémoire de la table ${next ?? 'par défaut'} | croupier ${parts.sniper.currentDealerKey}`);
    },
  };
}
