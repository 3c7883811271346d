// The two stored percentages behind the daily objective and stop-loss, and their presets.

export const GAIN_PCT_KEY = 'rv_daily_gain_pct';
export const LOSS_PCT_KEY = 'rv_daily_loss_pct';

export interface DailyPercents {
  dailyGainPct: number;
  dailyLossPct: number;
}

export const DEFAULT_PERCENTS: DailyPercents = { dailyGainPct: 8, dailyLossPct: 15 };

/** The sliders' ranges (step 1). */
export const GAIN_PCT_RANGE = { min: 2, max: 30 } as const;
export const LOSS_PCT_RANGE = { min: 5, max: 40 } as const;

export const PRESETS: ReadonlyArray<{ label: string } & DailyPercents> = [
  { label: 'Conservateur (5/10%)', dailyGainPct: 5, dailyLossPct: 10 },
  { label: 'Standard (8/15%)', dailyGainPct: 8, dailyLossPct: 15 },
  { label: 'Agressif (15/25%)', dailyGainPct: 15, dailyLossPct: 25 },
];

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

function readPercent(storage: Storage | null, key: string, fallback: number, range: { min: number; max: number }): number {
  const text = storage?.getItem(key);
  const value = text === null || text === undefined || text.trim() === '' ? NaN : Number(text);
  // A value the slider cannot show is brought into its range.
  return Number.isFinite(value) ? Math.min(range.max, Math.max(range.min, value)) : fallback;
}

/** The stored percentages, each as a decimal number, else its default. */
export function loadDailyPercents(storage: Storage | null): DailyPercents {
  return {
    dailyGainPct: readPercent(storage, GAIN_PCT_KEY, DEFAULT_PERCENTS.dailyGainPct, GAIN_PCT_RANGE),
    dailyLossPct: readPercent(storage, LOSS_PCT_KEY, DEFAULT_PERCENTS.dailyLossPct, LOSS_PCT_RANGE),
  };
}

/** Writes both keys at once (every slider move and every preset). */
export function saveDailyPercents(storage: Storage | null, { dailyGainPct, dailyLossPct }: DailyPercents): void {
  try {
    storage?.setItem(GAIN_PCT_KEY, String(dailyGainPct));
    storage?.setItem(LOSS_PCT_KEY, String(dailyLossPct));
  } catch {
    // A full or missing page storage only means the choice is not kept for the next visit.
  }
}
