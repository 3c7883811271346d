// Suiveuse Pro as a method of the game: its kind, its place in the method list, and its slice of the saved
// record (the tracked numbers and the chip rules), read back with the game's field readers.

import type { BuiltinMethod } from '../game/builtin';
import { type RawRecord, isPocket, readers } from '../game/record';
import type { TrackedNumber } from './suiveuse';

declare module '../game/kinds' {
  interface FeatureMethodKinds {
    suiveusePro: true;
  }
}

export const SUIVEUSE_PRO_KIND = 'suiveusePro';

/** Listed after the two generated sets; its numbers are its tracked numbers (kept in `fixedNumbers` by the engine). */
export const SUIVEUSE_PRO_METHOD: BuiltinMethod = { name: 'Suiveuse Pro', kind: SUIVEUSE_PRO_KIND, fixedNumbers: [] };

/** Suiveuse Pro's keys of the saved record. */
export interface SuiveuseRecord {
  trackedNumbers: TrackedNumber[];
  /** "+1 jeton après": tours between two chips more. */
  suiveuseTours: number;
  /** "Max jetons". */
  suiveuseMaxChips: number;
  /** "Garder gagnants": a tracked winner starts again at one chip instead of leaving the list. */
  suiveuseKeepWinners: boolean;
}

export function defaultSuiveuseRecord(): SuiveuseRecord {
  return { trackedNumbers: [], suiveuseTours: 5, suiveuseMaxChips: 10, suiveuseKeepWinners: false };
}

function trackedNumbers(value: unknown): TrackedNumber[] {
  if (!Array.isArray(value)) return [];
  const { count, level } = readers;
  return value
    .filter((t): t is RawRecord => typeof t === 'object' && t !== null && isPocket(Number((t as RawRecord).n)))
    .map((t) => ({ n: Number(t.n), chips: level(Number(t.chips ?? 1), 1), tour: count(Number(t.tour ?? 0), 0) }));
}

/** Reads the slice of any stored or cloud record: what is readable and in range is kept, the rest takes its default. */
export function readSuiveuseRecord(raw: RawRecord): SuiveuseRecord {
  const d = defaultSuiveuseRecord();
  const { level, flag } = readers;
  return {
    trackedNumbers: trackedNumbers(raw.trackedNumbers),
    suiveuseTours: level(raw.suiveuseTours, d.suiveuseTours),
    suiveuseMaxChips: level(raw.suiveuseMaxChips, d.suiveuseMaxChips),
    suiveuseKeepWinners: flag(raw.suiveuseKeepWinners, d.suiveuseKeepWinners),
  };
}

/** The slice as it is saved, keys in their stored order. */
export function writeSuiveuseRecord(record: SuiveuseRecord): RawRecord {
  return {
    trackedNumbers: record.trackedNumbers.map((t) => ({ n: t.n, chips: t.chips, tour: t.tour })),
    suiveuseTours: record.suiveuseTours,
    suiveuseMaxChips: record.suiveuseMaxChips,
    suiveuseKeepWinners: record.suiveuseKeepWinners,
  };
}
