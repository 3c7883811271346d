// Wheel constants shared by the screens: the single-zero wheel order and the red pockets.

export const wheelOrder: readonly number[] = [
  0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18,
  29, 7, 28, 12, 35, 3, 26,
];

const redNumbers = new Set([1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]);

export function isRed(n: number): boolean {
  return redNumbers.has(n);
}

export type PocketColor = 'green' | 'red' | 'black';

export function pocketColor(n: number): PocketColor {
  if (n === 0) return 'green';
  return isRed(n) ? 'red' : 'black';
}

/** Position of a number on the wheel (index in wheelOrder). */
export function wheelPosition(n: number): number {
  return wheelOrder.indexOf(n);
}
