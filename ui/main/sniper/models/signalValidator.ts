// Brier score per SNIPER signal: a signal whose confidence has proved unreliable is switched off for a
// while, then judged again.

import { log } from '../../../log';

export const VALIDATED_SIGNALS = ['repeat', 'sector', 'momentum', 'neighbors', 'hotzones', 'signature', 'markov'] as const;
export type ValidatedSignal = (typeof VALIDATED_SIGNALS)[number];

interface SignalRecord {
  brierSum: number;
  count: number;
  disabledUntil: number;
}

const isValidated = (signal: string): signal is ValidatedSignal => (VALIDATED_SIGNALS as readonly string[]).includes(signal);

export class SignalValidator {
  static readonly THRESHOLD = 0.3;
  static readonly DISABLE_TOURS = 30;
  static readonly MIN_JUDGED = 20;

  records = {} as Record<ValidatedSignal, SignalRecord>;

  constructor() {
    this.reset();
  }

  /** A signal predicted the hit with probability q; `hit` is what happened. */
  update(signal: string, q: number, hit: boolean): void {
    if (!isValidated(signal) || !Number.isFinite(q)) return;
    const record = this.records[signal];
    record.brierSum += (q - (hit ? 1 : 0)) ** 2;
    record.count += 1;
    if (record.count > 50) {
      // Older outcomes fade.
      record.brierSum *= 0.98;
      record.count *= 0.98;
    }
  }

  /** Whether the signal may be used at this tour; a signal found unreliable here is switched off for 30 tours. */
  isEnabled(signal: string, tour: number): boolean {
    if (!isValidated(signal)) return true;
    const record = this.records[signal];
    if (record.disabledUntil > tour) return false;
    if (record.count >= SignalValidator.MIN_JUDGED) {
      const brier = record.brierSum / record.count;
      if (brier > SignalValidator.THRESHOLD) {
        record.disabledUntil = tour + SignalValidator.DISABLE_TOURS;
        log.info(
          `[VALIDATOR v11.0] ${signal} DISABLED for ${SignalValidator.DISABLE_TOURS} tours (Brier=${brier.toFixed(4)} > ${SignalValidator.THRESHOLD})`,
        );
        return false;
      }
    }
    return true;
  }

  /** The signal's mean Brier score, or null while it has fewer than 5 outcomes. */
  brierScore(signal: string): number | null {
    if (!isValidated(signal)) return null;
    const record = this.records[signal];
    return record.count < 5 ? null : record.brierSum / record.count;
  }

  reset(): void {
    for (const s of VALIDATED_SIGNALS) this.records[s] = { brierSum: 0, count: 0, disabledUntil: 0 };
  }
}
