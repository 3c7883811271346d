// The values the embedded cloud stores and hands back: what a write may hold (checked as the hosted
// store checks it), times stored as Dates and read back as timestamps, merges and dotted updates, the
// order of mixed values in a query, and generated ids.
import { CloudError, type CloudTimestamp, type ServerTimestampSentinel } from '../service';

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

export const SERVER_TIMESTAMP = Object.freeze({ __brand: 'serverTimestamp' }) as unknown as ServerTimestampSentinel;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function invalid(message: string): CloudError {
  return new CloudError('invalid-argument', message);
}

/** Validates a written value the way the hosted store does and turns times into Dates. */
export function toStored(value: unknown, field: string, now: number, inArray = false): unknown {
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
export function toRead(value: unknown): unknown {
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
export function mergeInto(target: Record<string, unknown>, source: Record<string, unknown>): Record<string, unknown> {
  const out = { ...target };
  for (const [key, value] of Object.entries(source)) {
    const existing = out[key];
    out[key] = isPlainObject(value) && isPlainObject(existing) ? mergeInto(existing, value) : value;
  }
  return out;
}

/** Sets one field of an update; "a.b" reaches into the map "a", creating it when needed. */
export function setField(target: Record<string, unknown>, fieldPath: string, value: unknown): void {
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

export function compareValues(a: unknown, b: unknown): number {
  const rank = typeRank(a) - typeRank(b);
  if (rank !== 0) return rank;
  if (a instanceof Date && b instanceof Date) return a.getTime() - b.getTime();
  if (typeof a === 'number' || typeof a === 'boolean') return Number(a) - Number(b);
  if (typeof a === 'string') return a < (b as string) ? -1 : a > (b as string) ? 1 : 0;
  return 0;
}

export function fieldValue(data: Record<string, unknown>, fieldPath: string): unknown {
  let node: unknown = data;
  for (const key of fieldPath.split('.')) {
    if (!isPlainObject(node) || !(key in node)) return undefined;
    node = node[key];
  }
  return node;
}

const ID_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

export function randomId(length: number): string {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return Array.from(bytes, (byte) => ID_ALPHABET[byte % ID_ALPHABET.length]).join('');
}
