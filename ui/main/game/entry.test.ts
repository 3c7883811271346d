import { describe, expect, it } from 'vitest';
import { type QuickEntry, keyStep, submitEntry, typeDigit } from './entry';

/** Opens the dialog with Space, types the keys, and returns the numbers entered and what stays typed. */
function typeKeys(...keys: string[]) {
  let entry: QuickEntry = { open: false, text: '' };
  const entered: number[] = [];
  for (const key of [' ', ...keys]) {
    const step = keyStep(entry, key, false);
    if (!step) continue;
    entry = step.entry;
    if (step.number !== null) entered.push(step.number);
  }
  return { entered, entry };
}

describe('typed numbers', () => {
  it.each([
    [['3', '7'], [], '7'],
    [['3', '7', 'Enter'], [7], ''],
    [['2', '5'], [25], ''],
    [['8'], [8], ''],
    [['0', '0'], [0], ''],
    [['0', '5'], [5], ''],
    [['1', 'Enter'], [1], ''],
    [['3', '6'], [36], ''],
  ])('%j enters %j and leaves "%s" typed', (keys, entered, text) => {
    const result = typeKeys(...keys);
    expect(result.entered).toEqual(entered);
    expect(result.entry.text).toBe(text);
  });

  it('closes after a number, and Escape or Space close without entering', () => {
    expect(typeKeys('9').entry.open).toBe(false);
    expect(typeKeys('2', 'Escape')).toEqual({ entered: [], entry: { open: false, text: '' } });
    expect(typeKeys('2', ' ')).toEqual({ entered: [], entry: { open: false, text: '' } });
  });

  it('ignores digits while the dialog is closed and Space with a modifier key', () => {
    expect(keyStep({ open: false, text: '' }, '5', false)).toBeNull();
    expect(keyStep({ open: false, text: '' }, ' ', true)).toBeNull();
  });

  it('the pad follows the same rule and "Valider" with nothing typed enters nothing', () => {
    expect(typeDigit({ open: true, text: '1' }, '2')).toEqual({ entry: { open: false, text: '' }, number: 12 });
    expect(submitEntry({ open: true, text: '' })).toEqual({ entry: { open: false, text: '' }, number: null });
  });
});
