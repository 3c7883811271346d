// The page-wide stores shared by the frame and the screens (one instance each).
import { writable } from 'svelte/store';
import { type CalibrationRecord, emptyRecord } from './calibrationRecord';
import type { CloudUser } from './cloud/service';

/** The signed-in account, or null. Written by the frame. */
export const currentUser = writable<CloudUser | null>(null);
/** False while the screens must stay blocked (maintenance, signed out). Written by the frame. */
export const sessionValid = writable<boolean>(true);
/** "maintenance" while the cloud announces it, else null. Written by the frame. */
export const serviceStatus = writable<'maintenance' | null>(null);
/** The calibrated screen positions (written by the calibration screen, read by the main screen's "Miser"). */
export const calibration = writable<CalibrationRecord>(emptyRecord());
