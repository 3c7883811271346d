// Wheel constants shared by the screens: the single-zero wheel order, its named sectors, the red pockets and
// the distances between pockets around the wheel.

export const wheelOrder: readonly number[] = [
  0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20, 14, 31, 9, 22, 18,
  29, 7, 28, 12, 35, 3, 26,
];

export const POCKETS = wheelOrder.length;

/** The named sectors of the wheel, each in wheel order. */
export const VOISINS: readonly number[] = [22, 18, 29, 7, 28, 12, 35, 3, 26, 0, 32, 15, 19, 4, 21, 2, 25];
export const TIERS: readonly number[] = [27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33];
export const ORPHELINS: readonly number[] = [1, 20, 14, 31, 9, 17, 34, 6];
export const ZERO_SECTOR: readonly number[] = [12, 35, 3, 26, 0, 32, 15];

const positions: readonly number[] = wheelOrder.reduce<number[]>((list, n, i) => {
  list[n] = i;
  return list;
}, []);

const redNumbers = new Set([1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]);

export function isRed(n: number): boolean {
  return redNumbers.has(n);
}

export type PocketColor = 'green' | 'red' | 'black';

export function pocketColor(n: number): PocketColor {
  if (n === 0) return 'green';
  return isRed(n) ? 'red' : 'black';
}

/** Position of a number on the wheel (index in wheelOrder), −1 for anything that is not a pocket. */
export function wheelPosition(n: number): number {
  return positions[n] ?? -1;
}

/** The pocket at a wheel position, any whole position taken round the wheel. */
export function pocketAt(position: number): number {
  return wheelOrder[((position % POCKETS) + POCKETS) % POCKETS];
}

/** Throw distance from a to b: b's position minus a's, brought into −18..18 (0 when either is not a pocket). */
export function signedDistance(a: number, b: number): number {
  const from = wheelPosition(a);
  const to = wheelPosition(b);
  if (from < 0 || to < 0) return 0;
  let d = to - from;
  if (d > 18) d -= POCKETS;
  if (d < -18) d += POCKETS;
  return d;
}

/** The shorter way round from a to b, 0 to 18 (18 when either is not a pocket). */
export function unsignedDistance(a: number, b: number): number {
  if (wheelPosition(a) < 0 || wheelPosition(b) < 0) return 18;
  return Math.abs(signedDistance(a, b));
}
