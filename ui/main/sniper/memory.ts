// SNIPER's memory in page storage, kept across restarts: the learned mode weights, the follow patterns, the
// dealer profiles and the success counts per mode. Each table has its own. The default table's is "sniperV4",
// the one written, and "sniperMemory", an older record, only read, after it, so that its values win where
// both exist; another table's is "sniperV4:" and the table's id. What a stored record holds out of shape is
// skipped value by value: a damaged memory never stops the screen.

import { log } from '../../log';
import type { PageStorage } from '../game/platform';
import { isPocket } from '../game/record';
import { type DealerProfile, type FollowPatterns, KEPT_PROFILES, SniperState, WEIGHT_MAX, WEIGHT_MIN } from './state';

export const MEMORY_KEY = 'sniperV4';
export const LEGACY_MEMORY_KEY = 'sniperMemory';

/** The memory's key for a table (null: the default table). */
export const memoryKeyOf = (table: string | null) => (table === null ? MEMORY_KEY : `${MEMORY_KEY}:${table}`);

export interface SniperMemory {
  modeWeights: Record<string, number>;
  followPatterns: FollowPatterns;
  dealerProfiles: Record<string, DealerProfile>;
  successByMode: Record<string, number>;
  totalByMode: Record<string, number>;
}

type Raw = Record<string, unknown>;

const isObject = (value: unknown): value is Raw => typeof value === 'object' && value !== null && !Array.isArray(value);
const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;
const isPocketKey = (key: string) => isPocket(Number(key)) && String(Number(key)) === key;

/** Finite numbers of a record, each passed through `fit` (keys it cannot read are left out). */
function numbers(value: unknown, fit: (x: number) => number | null): Record<string, number> {
  const out: Record<string, number> = {};
  if (!isObject(value)) return out;
  for (const [key, x] of Object.entries(value)) {
    const fitted = typeof x === 'number' && Number.isFinite(x) ? fit(x) : null;
    if (fitted !== null) out[key] = fitted;
  }
  return out;
}

const weight = (x: number) => Math.min(WEIGHT_MAX, Math.max(WEIGHT_MIN, x));
const count = (x: number) => (x >= 0 ? x : null);

function followPatterns(value: Raw): FollowPatterns {
  const out: FollowPatterns = {};
  for (const [previous, next] of Object.entries(value)) {
    if (!isPocketKey(previous) || !isObject(next)) continue;
    const counts: Record<string, number> = {};
    for (const [n, c] of Object.entries(next)) if (isPocketKey(n) && isCount(c)) counts[n] = c;
    out[previous] = counts;
  }
  return out;
}

function dealerProfiles(value: Raw): Record<string, DealerProfile> {
  const valid = Object.entries(value).filter(
    (entry): entry is [string, DealerProfile] => isObject(entry[1]) && isCount(entry[1].wins) && isCount(entry[1].losses),
  );
  return Object.fromEntries(valid.slice(-KEPT_PROFILES).map(([key, p]) => [key, { wins: p.wins, losses: p.losses }]));
}

/** Applies each key the record holds: the weights and counts merged key by key, the others replaced. */
function apply(sniper: SniperState, record: Raw): void {
  if (isObject(record.modeWeights)) Object.assign(sniper.modeWeights, numbers(record.modeWeights, weight));
  if (isObject(record.successByMode)) Object.assign(sniper.successByMode, numbers(record.successByMode, count));
  if (isObject(record.totalByMode)) Object.assign(sniper.totalByMode, numbers(record.totalByMode, count));
  if (isObject(record.followPatterns)) sniper.followPatterns = followPatterns(record.followPatterns);
  if (isObject(record.dealerProfiles)) sniper.dealerProfiles = dealerProfiles(record.dealerProfiles);
}

function read(storage: PageStorage, key: string): Raw | null {
  const text = storage.getItem(key);
  if (text === null) return null;
  const record: unknown = JSON.parse(text);
  return isObject(record) ? record : null;
}

/** Reads the table's memory into the state: for the default table "sniperV4", then "sniperMemory". */
export function loadMemory(storage: PageStorage, sniper: SniperState, table: string | null = null): void {
  try {
    const current = read(storage, memoryKeyOf(table));
    if (current) {
      apply(sniper, current);
      log.info('[SNIPER v5.2] 📂 Mémoire chargée');
    }
  } catch {
    // A damaged current memory is simply not used.
  }
  if (table !== null) return;
  try {
    const legacy = read(storage, LEGACY_MEMORY_KEY);
    if (legacy) {
      apply(sniper, legacy);
      log.info('[SNIPER v5.0] 📂 Mémoire chargée');
    }
  } catch (error) {
    log.error('[SNIPER] Erreur chargement:', error);
  }
}

export function memoryOf(sniper: SniperState): SniperMemory {
  const { modeWeights, followPatterns, dealerProfiles, successByMode, totalByMode } = sniper;
  return { modeWeights, followPatterns, dealerProfiles, successByMode, totalByMode };
}

/** Writes the table's memory ("sniperV4" for the default table); a storage that refuses the write changes nothing. */
export function saveMemory(storage: PageStorage, sniper: SniperState, table: string | null = null): void {
  try {
    storage.setItem(memoryKeyOf(table), JSON.stringify(memoryOf(sniper)));
  } catch {
    // Full or unavailable storage: the memory stays in this screen only.
  }
}

/** The memory's values back to a new player's, before another table's memory is read. */
export function forgetMemory(sniper: SniperState): void {
  Object.assign(sniper, memoryOf(new SniperState()));
}
