// The calibration screen's working state: the steps, the capture in progress with its pointer
// polling, and saving and resetting the record. The screen only shows this state and calls these
// operations; the state is handed out through the store contract (subscribe).
import type { NativeClient } from '../native';
import { log } from '../log';
import { CHIP_VALUES } from '../money';
import { interpolateNumbers } from './interpolation';
import {
  DEFAULT_CLICK_DELAY,
  STORAGE_KEY,
  chipKey,
  emptyRecord,
  readRecord,
  writeRecord,
  type CalibrationRecord,
  type ScreenPosition,
} from '../calibrationRecord';
import { KEY_POINTS, chipLabel } from './labels';

export const POLL_INTERVAL_MS = 33;
export const CONFIRM_EVENT = 'calibration-confirm';
export const CANCEL_EVENT = 'calibration-cancel';

export type Capture = { type: 'chip'; item: number } | { type: 'number'; item: number } | { type: 'doubler'; item: 'doubler' };

export interface CalibrationView extends CalibrationRecord {
  step: 0 | 1;
  capture: Capture | null;
  live: ScreenPosition;
  chipsCalibrated: number;
  keyPointsCalibrated: number;
  tableComplete: boolean;
  /** "Sauvegarder" was pressed and nothing changed since: the screen confirms it. */
  saved: boolean;
  /** What "Miser" will not find in the record, one line a part; empty once everything is calibrated. */
  missing: string[];
  /** "Sauvegarder" was pressed on an incomplete record: the screen says what is missing and asks. */
  confirmingSave: boolean;
}

const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? 's' : ''}`;

/**
 * What an incomplete record lacks, in words: the chips not calibrated and the key points still to capture (the
 * numbers between them come by interpolation once all ten are in). The doubler is optional.
 */
export function missingParts(record: CalibrationRecord): string[] {
  const missing: string[] = [];
  const chips = CHIP_VALUES.filter((v) => !record.chips[chipKey(v)]);
  if (chips.length > 0) {
    missing.push(`${plural(chips.length, 'jeton')} sur ${CHIP_VALUES.length} : ${chips.map(chipLabel).join(', ')}`);
  }
  const points = KEY_POINTS.filter((k) => !record.numbers[String(k.number)]);
  if (points.length > 0) {
    missing.push(`${plural(points.length, 'point')} clé${points.length > 1 ? 's' : ''} sur ${KEY_POINTS.length} : ${points.map((k) => k.number).join(', ')}`);
  } else if (Object.keys(record.numbers).length < 37) {
    missing.push(`${plural(37 - Object.keys(record.numbers).length, 'numéro')} de la table`);
  }
  return missing;
}

export interface CalibrationDeps {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  store: { set(record: CalibrationRecord): void };
  bridge: NativeClient | null; // null outside the app: no pointer, captures record (0, 0)
  every?: (ms: number, tick: () => void) => () => void; // a repeating timer and its stop
}

const repeat = (ms: number, tick: () => void) => {
  const id = setInterval(tick, ms);
  return () => clearInterval(id);
};

export function openCalibration(deps: CalibrationDeps) {
  const { storage, store, bridge } = deps;
  const every = deps.every ?? repeat;
  if (!bridge) log.warn('[Calibration] Native bridge unavailable: no pointer position, captures record (0, 0)');

  let record = readRecord(storage.getItem(STORAGE_KEY));
  let step: 0 | 1 = 0;
  let capture: Capture | null = null;
  let live: ScreenPosition = { x: 0, y: 0 };
  let stopPolling: (() => void) | null = null;
  let saved = false;
  let confirmingSave = false;

  const subscribers = new Set<(view: CalibrationView) => void>();
  const view = (): CalibrationView => ({
    ...record,
    step,
    capture,
    live,
    chipsCalibrated: CHIP_VALUES.filter((v) => record.chips[chipKey(v)]).length,
    keyPointsCalibrated: KEY_POINTS.filter((k) => record.numbers[String(k.number)]).length,
    tableComplete: Object.keys(record.numbers).length >= 37,
    saved,
    missing: missingParts(record),
    confirmingSave,
  });
  /**
   * Hands the view to the subscribers. `after` says what "Sauvegarder" just did (saved, or asked first); any other
   * change ends both the confirmation and the question.
   */
  const changed = (after: 'saved' | 'asking' | null = null) => {
    saved = after === 'saved';
    confirmingSave = after === 'asking';
    const current = view();
    for (const s of subscribers) s(current);
  };

  const setCaptureKeys = (value: boolean) => {
    bridge?.call('set_capture_keys', { value }).catch((e) => log.warn('[Calibration] set_capture_keys failed:', e));
  };

  const poll = () => {
    bridge
      ?.call('get_cursor_position')
      .then(([x, y]) => {
        live = { x, y };
        changed();
      })
      .catch(() => {});
  };

  const endCapture = () => {
    if (!capture) return;
    capture = null;
    stopPolling?.();
    stopPolling = null;
    setCaptureKeys(false);
  };

  const save = () => {
    try {
      storage.setItem(STORAGE_KEY, writeRecord(record));
    } catch (e) {
      log.error('[Calibration] Could not write the calibration:', e);
    }
    store.set(record);
    log.info('[Calibration] Saved');
  };

  const confirm = () => {
    if (!capture) return;
    const position = { ...live };
    if (capture.type === 'chip') {
      record = { ...record, chips: { ...record.chips, [chipKey(capture.item)]: position } };
    } else if (capture.type === 'number') {
      record = { ...record, numbers: interpolateNumbers({ ...record.numbers, [String(capture.item)]: position }) };
    } else {
      record = { ...record, doubler: position };
    }
    save();
    endCapture();
    changed();
  };

  const cancel = () => {
    if (!capture) return;
    endCapture();
    changed();
  };

  const unsubscribeEvents = bridge ? [bridge.listen(CONFIRM_EVENT, confirm), bridge.listen(CANCEL_EVENT, cancel)] : [];

  return {
    subscribe(subscriber: (view: CalibrationView) => void): () => void {
      subscribers.add(subscriber);
      subscriber(view());
      return () => subscribers.delete(subscriber);
    },

    startCapture(next: Capture) {
      if (capture) return;
      capture = next;
      if (bridge) {
        setCaptureKeys(true);
        stopPolling = every(POLL_INTERVAL_MS, poll);
      }
      changed();
    },
    confirm,
    cancel,

    // The page's own key presses while it has the focus. Answers whether the key was taken, so
    // the screen keeps it from reaching the focused element. A held key confirms only once.
    handleKey(key: string, repeated: boolean): boolean {
      if (!capture || (key !== ' ' && key !== 'Escape')) return false;
      if (!repeated) (key === ' ' ? confirm : cancel)();
      return true;
    },

    goToStep(next: 0 | 1) {
      step = next;
      changed();
    },
    // "Suivant" on the first step, "Sauvegarder" on the second: an incomplete record is saved only once the
    // player, told what is missing, asks for it.
    next() {
      if (step === 0) {
        step = 1;
        changed();
        return;
      }
      if (missingParts(record).length > 0) return changed('asking');
      save();
      changed('saved');
    },
    /** "Sauvegarder quand même": the incomplete record as it stands. */
    saveIncomplete() {
      save();
      changed('saved');
    },
    /** "Continuer la calibration": the question goes, nothing is saved. */
    keepCalibrating() {
      changed();
    },
    // "Précédent": answers true when the screen should be left (from the first step).
    previous(): boolean {
      if (step === 0) return true;
      step = 0;
      changed();
      return false;
    },

    // Typing in the delay field; null while it is empty.
    setClickDelay(value: number | null) {
      record = { ...record, clickDelay: value };
      changed();
    },
    save,

    reset() {
      record = emptyRecord();
      storage.removeItem(STORAGE_KEY);
      store.set({ chips: {}, numbers: {}, doubler: null, clickDelay: DEFAULT_CLICK_DELAY });
      log.info('[Calibration] Reset effectué');
      changed();
    },

    // Leaving the screen.
    close() {
      endCapture();
      for (const unsubscribe of unsubscribeEvents) unsubscribe();
      unsubscribeEvents.length = 0;
    },
  };
}

export type CalibrationSession = ReturnType<typeof openCalibration>;
