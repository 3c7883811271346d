// How the history list changed between two looks at it: one spin (a number in, and the ones the history
// limit pushed out), one undo (the newest number out), or anything else (a restore, a clear, a new limit).
// The kept statistics and the history strip follow the first two step by step and start over on the third.

export type HistoryStep = { push: number; drops: number } | 'undo';

/** The step from `before` at `tourBefore` to `after` at `tour` (lists newest first). */
export function historyStep(before: readonly number[], tourBefore: number, after: readonly number[], tour: number): HistoryStep | 'other' {
  if (tour === tourBefore + 1 && after.length > 0 && after.length <= before.length + 1) {
    for (let i = 1; i < after.length; i++) if (after[i] !== before[i - 1]) return 'other';
    return { push: after[0], drops: before.length + 1 - after.length };
  }
  if (tour === tourBefore - 1 && after.length === before.length - 1) {
    for (let i = 0; i < after.length; i++) if (after[i] !== before[i + 1]) return 'other';
    return 'undo';
  }
  return 'other';
}
