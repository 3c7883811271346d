// What the main screen is handed from the page and the platform: page storage, the clock and a uniform random
// source. The page hands in the window's own (wiring.ts); the tests hand in stand-ins.

export interface PageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface Clock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** Uniform draws in [0, 1). */
export type RandomSource = () => number;
