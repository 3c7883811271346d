// The page-wide stores shared by the frame and the screens (one instance each).
import { writable } from 'svelte/store';
import type { CloudUser } from './cloud/service';

export interface ScreenPosition {
  x: number;
  y: number;
}

/** Calibrated screen positions (written by the calibration screen, read by the main screen). */
export interface Calibration {
  chips: Record<string, ScreenPosition>;
  numbers: Record<string, ScreenPosition>;
  doubler?: ScreenPosition | null;
  clickDelay?: number | null;
  evolutionOptimized?: boolean;
}

/** The signed-in account, or null. Written by the frame. */
export const currentUser = writable<CloudUser | null>(null);
/** False while the screens must stay blocked (maintenance, signed out). Written by the frame. */
export const sessionValid = writable<boolean>(true);
/** "maintenance" while the cloud announces it, else null. Written by the frame. */
export const serviceStatus = writable<'maintenance' | null>(null);
export const calibration = writable<Calibration>({ chips: {}, numbers: {}, evolutionOptimized: true });
