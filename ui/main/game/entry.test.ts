import { describe, expect, it } from 'vitest';
import { type KeyModifiers, type QuickEntry, keyStep, submitEntry, typeDigit } from './entry';

const none: KeyModifiers = { shift: false, command: false };

/** Types the keys on the screen, and returns the numbers entered and the dialog as it is left. */
function typeOnScreen(keys: string[], modifiers = none) {
  let entry: QuickEntry = { open: false, text: '' };
  const entered: number[] = [];
  for (const key of keys) {
    const step = keyStep(entry, key, modifiers);
    if (!step) continue;
    entry = step.entry;
    if (step.number !== null) entered.push(step.number);
  }
  return { entered, entry };
}

/** Opens the dialog with Space first, then types the keys. */
const typeKeys = (...keys: string[]) => typeOnScreen([' ', ...keys]);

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

  it('ignores Space with a modifier key, and Enter or Escape with nothing open', () => {
    for (const key of [' ', 'Enter', 'Escape']) expect(keyStep({ open: false, text: '' }, key, { shift: true, command: true })).toBeNull();
    expect(keyStep({ open: false, text: '' }, ' ', { shift: false, command: true })).toBeNull();
    expect(keyStep({ open: false, text: '' }, 'Enter', none)).toBeNull();
  });

  it('the pad follows the same rule and "Valider" with nothing typed enters nothing', () => {
    expect(typeDigit({ open: true, text: '1' }, '2')).toEqual({ entry: { open: false, text: '' }, number: 12 });
    expect(submitEntry({ open: true, text: '' })).toEqual({ entry: { open: false, text: '' }, number: null });
  });
});

describe('digits typed straight on the screen, without Space', () => {
  it.each([
    [['1', '7'], [17], false, ''],
    [['8'], [8], false, ''],
    [['2', '5', '9'], [25, 9], false, ''],
    [['0', '0'], [0], false, ''],
    [['3'], [], true, '3'],
    [['3', '7'], [], true, '7'],
    [['3', '7', 'Enter'], [7], false, ''],
    [['1', 'Escape', '6'], [6], false, ''],
  ])('%j enters %j (dialog open: %s, "%s" typed)', (keys, entered, open, text) => {
    const result = typeOnScreen(keys);
    expect(result.entered).toEqual(entered);
    expect(result.entry).toEqual({ open, text });
  });

  it('takes the digits of a French keyboard (Shift held), not those of a shortcut', () => {
    expect(typeOnScreen(['1', '7'], { shift: true, command: false }).entered).toEqual([17]);
    expect(typeOnScreen(['1', '7'], { shift: false, command: true })).toEqual({ entered: [], entry: { open: false, text: '' } });
  });

  it('Space still opens the dialog, and a digit then goes into it', () => {
    expect(typeOnScreen([' ']).entry).toEqual({ open: true, text: '' });
    expect(typeOnScreen([' ', '2']).entry).toEqual({ open: true, text: '2' });
  });
});
