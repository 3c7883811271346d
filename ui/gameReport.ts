// A game's summary as the screens show it: a title, rows of figures, the capital curve and the export at hand.
// When the player signs out, the main screen leaves its game's summary here and the frame shows it over the
// screen that comes next (the main screen is gone by then).

import { writable } from 'svelte/store';

export interface ReportRow {
  label: string;
  value: string;
  tone?: 'gain' | 'loss';
}

export interface GameReport {
  title: string;
  rows: ReportRow[];
  /** The capital after the staked spins, the start first. */
  curve: number[];
  /** "Export CSV": answers what to say of it (null after a cancel); absent outside the app. */
  exportCsv?: () => Promise<string | null>;
}

export const signedOutReport = writable<GameReport | null>(null);
