// Number entry from the keyboard and the quick-entry pad: digits wait for a second one only when the number
// could still grow (0 to 3), and a number above 36 starts again from the last digit.

export interface QuickEntry {
  open: boolean;
  /** Digits typed so far. */
  text: string;
}

export interface EntryStep {
  entry: QuickEntry;
  /** A number to hand to the spin handler, if this step entered one. */
  number: number | null;
}

const closed: QuickEntry = { open: false, text: '' };

export function parseTyped(text: string): number | null {
  if (!/^\d{1,2}$/.test(text)) return null;
  const value = Number(text);
  return value <= 36 ? value : null;
}

/** One digit from the pad or the keyboard while the dialog is open. */
export function typeDigit(entry: QuickEntry, digit: string): EntryStep {
  const text = entry.text + digit;
  const value = Number(text);
  if (value > 36) return { entry: { ...entry, text: digit }, number: null };
  if (text.length >= 2 || value > 3) return { entry: closed, number: value };
  return { entry: { ...entry, text }, number: null };
}

/** "Valider" or Enter: enters the typed number when it is one, and closes in any case. */
export function submitEntry(entry: QuickEntry): EntryStep {
  return { entry: closed, number: parseTyped(entry.text) };
}

/** The modifier keys held with a key: Shift alone still types digits (the top row of a French keyboard). */
export interface KeyModifiers {
  shift: boolean;
  /** Ctrl, Alt or Meta: a shortcut, never an entry. */
  command: boolean;
}

/**
 * A key pressed on the window (not in a text field). A digit typed with the dialog closed starts an entry
 * at once: it enters 4 to 9 straight away and opens the dialog on 0 to 3 to wait for the second digit.
 * Returns null when the key means nothing here.
 */
export function keyStep(entry: QuickEntry, key: string, modifiers: KeyModifiers): EntryStep | null {
  if (key === ' ' && !modifiers.shift && !modifiers.command) return { entry: { open: !entry.open, text: '' }, number: null };
  if (key === 'Escape') return entry.open ? { entry: closed, number: null } : null;
  if (/^\d$/.test(key)) {
    if (entry.open) return typeDigit(entry, key);
    return modifiers.command ? null : typeDigit({ open: true, text: '' }, key);
  }
  if (!entry.open) return null;
  if (key === 'Enter') return submitEntry(entry);
  return null;
}
