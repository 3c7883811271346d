// SNIPER's short-horizon signals, each read off the newest numbers of the history (newest first): a number
// that repeats, a wheel sector that runs hot, a direction of travel, throws that land near the last pocket,
// hot wheel zones and a cluster of recent pockets. Every one is a z-like value tested against 1, so a
// signal is "on" when the history departs from chance by about one standard deviation.

import { ORPHELINS, POCKETS, TIERS, VOISINS, pocketAt, signedDistance, unsignedDistance, wheelPosition } from '../../wheel';

export type SectorName = 'voisins' | 'tiers' | 'orphelins';
export const SECTORS: Readonly<Record<SectorName, readonly number[]>> = { voisins: VOISINS, tiers: TIERS, orphelins: ORPHELINS };

const sectorOf: SectorName[] = [];
for (const name of Object.keys(SECTORS) as SectorName[]) for (const n of SECTORS[name]) sectorOf[n] = name;

/** Circular distance between two wheel positions (0 to 18). */
export function positionDistance(a: number, b: number): number {
  const d = Math.abs(a - b) % POCKETS;
  return Math.min(d, POCKETS - d);
}

export interface RepeatSignal {
  number: number;
  count: number;
}

/** Among the `window` newest numbers, the one seen at least `atLeast` times most often (the first to get there). */
function mostRepeated(history: readonly number[], window: number, atLeast: number): RepeatSignal | null {
  const counts = new Array<number>(POCKETS).fill(0);
  let best: RepeatSignal | null = null;
  for (let i = 0; i < Math.min(window, history.length); i++) {
    const n = history[i];
    const count = ++counts[n];
    if (count >= atLeast && (best === null || count > best.count)) best = { number: n, count };
  }
  return best;
}

/** A number twice among the 6 newest, else (with 15 numbers or more) three times among the 15 newest. */
export function repeatSignal(history: readonly number[]): RepeatSignal | null {
  return mostRepeated(history, 6, 2) ?? (history.length >= 15 ? mostRepeated(history, 15, 3) : null);
}

export interface SectorSignal {
  z: number;
  /** The largest decayed sum (M). */
  top: number;
  dominant: SectorName;
}

/** Decayed counts of the three named sectors over the 15 newest numbers. */
export function sectorSignal(history: readonly number[]): SectorSignal {
  const s = Math.min(15, history.length);
  const sums: Record<SectorName, number> = { voisins: 0, tiers: 0, orphelins: 0 };
  for (let i = 0; i < s; i++) sums[sectorOf[history[i]]] += 0.92 ** i;
  const { voisins, tiers, orphelins } = sums;
  const top = Math.max(voisins, tiers, orphelins);
  // The winning sector's share of the wheel; on a tie voisins first, then tiers.
  const p = SECTORS[top === voisins ? 'voisins' : top === tiers ? 'tiers' : 'orphelins'].length / POCKETS;
  const root = Math.sqrt(s * p * (1 - p));
  const dominant: SectorName = tiers > voisins && tiers > orphelins ? 'tiers' : orphelins > voisins && orphelins > tiers ? 'orphelins' : 'voisins';
  return { z: root === 0 ? 0 : (top - s * p) / root, top, dominant };
}

export interface MomentumSignal {
  /** +1: the ball travels forwards round the wheel from throw to throw; −1 otherwise. */
  direction: 1 | -1;
  strength: number;
  z: number;
}

/** The sign of the throw distance over the 10 newest steps. */
export function momentumSignal(history: readonly number[]): MomentumSignal {
  const k = Math.min(10, history.length - 1);
  let m = 0;
  for (let i = 0; i < k; i++) m += signedDistance(history[i + 1], history[i]) > 0 ? 1 : -1;
  return { direction: m > 0 ? 1 : -1, strength: k > 0 ? Math.abs(m) / k : 0, z: k > 0 ? Math.abs(m) / Math.sqrt(k) : 0 };
}

export interface NeighboursSignal {
  z: number;
  /** Share of throws landing 5 pockets or less from the previous one. */
  ratio: number;
  /** Share of throws landing 14 pockets or more away. */
  reverseRatio: number;
}

const NEAR_SHARE = 5 / 18;

/** How often the ball lands near the previous pocket, over the 15 newest pairs. */
export function neighboursSignal(history: readonly number[]): NeighboursSignal {
  const pairs = Math.min(15, history.length - 1);
  let near = 0;
  let reverse = 0;
  for (let i = 0; i < pairs; i++) {
    const d = unsignedDistance(history[i + 1], history[i]);
    if (d <= 5) near += 1;
    else if (d >= 14) reverse += 1;
  }
  if (pairs <= 0) return { z: 0, ratio: 0, reverseRatio: 0 };
  const z = (near - pairs * NEAR_SHARE) / Math.sqrt(pairs * NEAR_SHARE * (1 - NEAR_SHARE));
  return { z, ratio: near / pairs, reverseRatio: reverse / pairs };
}

export interface HotZones {
  /** The pockets at the seven best zone positions, best first. */
  numbers: number[];
  z: number;
}

/** `positionHits` decays and counts the new pocket at wheel position `w`. */
export function countPosition(positionHits: number[], w: number): void {
  for (let i = 0; i < POCKETS; i++) positionHits[i] *= 0.95;
  positionHits[w] += 1;
}

/** Each position scored with its neighbours' decayed hits; the seven best and how far the best stands out. */
export function hotZones(positionHits: readonly number[]): HotZones {
  const h = (i: number) => positionHits[((i % POCKETS) + POCKETS) % POCKETS];
  const zone = Array.from({ length: POCKETS }, (_, i) => h(i) + 0.6 * (h(i - 1) + h(i + 1)) + 0.3 * (h(i - 2) + h(i + 2)));
  const best = zone
    .map((score, position) => ({ score, position }))
    .sort((a, b) => b.score - a.score || a.position - b.position)
    .slice(0, 7);
  const mean = zone.reduce((sum, z) => sum + z, 0) / POCKETS;
  const sd = Math.sqrt(zone.reduce((sum, z) => sum + (z - mean) ** 2, 0) / POCKETS);
  return { numbers: best.map((b) => pocketAt(b.position)), z: sd === 0 ? 0 : (best[0].score - mean) / sd };
}

export interface Cluster {
  /** Wheel position of the centre. */
  centre: number;
  count: number;
  /** How many newest numbers were looked at. */
  window: number;
  /** The 11 pockets from c − 5 to c + 5 in wheel order. */
  numbers: number[];
}

/** Four or more of the 8 newest numbers within 6 pockets of one position; null with fewer than 6 numbers. */
export function clusterSignal(history: readonly number[]): { on: boolean; cluster: Cluster } | null {
  if (history.length < 6) return null;
  const window = Math.min(8, history.length);
  const positions = history.slice(0, window).map(wheelPosition);
  let centre = 0;
  let count = -1;
  for (let c = 0; c < POCKETS; c++) {
    let within = 0;
    for (const p of positions) if (positionDistance(p, c) <= 6) within += 1;
    if (within > count) {
      centre = c;
      count = within;
    }
  }
  const numbers = Array.from({ length: 11 }, (_, j) => pocketAt(centre - 5 + j));
  return { on: count >= 4, cluster: { centre, count, window, numbers } };
}
