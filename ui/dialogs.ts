// The dialogs open over a screen, newest last. Escape closes the newest one, and while one is open the
// screen behind it takes no keys of its own (a digit typed in a dialog's field never enters a number).

const open: (() => void)[] = [];
let listening = false;

function onKeydown(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || open.length === 0) return;
  // Taken here, in the capture phase, so that no screen behind also acts on it.
  event.preventDefault();
  event.stopImmediatePropagation();
  open[open.length - 1]();
}

/** A dialog opened; `close` is what Escape does to it. Returns what to call when it goes away. */
export function dialogOpened(close: () => void): () => void {
  if (!listening && typeof window !== 'undefined') {
    window.addEventListener('keydown', onKeydown, true);
    listening = true;
  }
  const entry = () => close();
  open.push(entry);
  return () => {
    const index = open.indexOf(entry);
    if (index >= 0) open.splice(index, 1);
  };
}

export function openDialogCount(): number {
  return open.length;
}
