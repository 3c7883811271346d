// The wheel drawing of the dealer's throw distances: one ring segment per distance −18 to 18 sized and
// coloured by how often it was thrown, the 37 numbers in wheel order around it, the pockets the average
// throw points to, and the arrow from the newest number to them. Geometry and colours only; no drawing.

import type { DistanceHeatmapData } from '../../native';
import { POCKETS, isRed, pocketAt, wheelOrder, wheelPosition } from '../../wheel';
import { formatDecimal } from '../../money';

export const WHEEL_SIZE = 180;
const CENTRE = WHEEL_SIZE / 2;
const RADIUS = WHEEL_SIZE / 2 - 6;
const INNER = 0.35 * RADIUS;
const OUTER = 0.95 * RADIUS;
/** Where the numbers sit, inside the outer ring. */
const LABELS = 0.83 * RADIUS;
const TURN = (2 * Math.PI) / POCKETS;
/** Share of its 1/37 turn a segment covers. */
const SEGMENT_SHARE = 0.84;

export const NEWEST_COLOR = '#FBBF24';
export const PREDICTED_COLOR = '#00e676';
export const RED_COLOR = '#EF4444';
export const OTHER_COLOR = '#9CA3AF';

export interface Segment {
  distance: number;
  count: number;
  /** The count over the largest count, 0 to 1. */
  t: number;
  /** Radial length from the inner ring. */
  length: number;
  opacity: number;
  color: string;
  path: string;
  title: string;
}

export interface WheelLabel {
  number: number;
  x: number;
  y: number;
  color: string;
  newest: boolean;
  predicted: boolean;
}

export interface DistanceWheel {
  size: number;
  centre: number;
  inner: number;
  outer: number;
  segments: Segment[];
  labels: WheelLabel[];
  /** The curve from the newest number through the centre to the middle of the predicted pockets. */
  arrow: string;
  meanText: string;
  deviationText: string;
}

const round2 = (n: number) => Math.round(n * 100) / 100;
const signed = (n: number) => (n > 0 ? `+${n}` : `${n}`);

/** A point at `radius` and `angle` (radians clockwise from the top). */
function polar(radius: number, angle: number): { x: number; y: number } {
  return { x: round2(CENTRE + radius * Math.sin(angle)), y: round2(CENTRE - radius * Math.cos(angle)) };
}

/** The colour of a segment: gold for the hot distances, else blue, teal or warm as it grows. */
export function segmentColor(t: number, hot: boolean): string {
  const pct = (x: number) => `${round2(x)}%`;
  if (hot) return `hsl(45, 90%, ${pct(40 + 30 * t)})`;
  if (t < 0.3) return `hsl(220, 70%, ${pct(30 + 30 * t)})`;
  if (t < 0.6) return `hsl(180, 70%, ${pct(40 + 40 * (t - 0.3))})`;
  return `hsl(${round2(30 - 75 * (t - 0.6))}, 90%, ${pct(50 + 20 * (t - 0.6))})`;
}

function ringSegment(index: number, length: number): string {
  const start = index * TURN;
  const end = start + SEGMENT_SHARE * TURN;
  const outer = INNER + length;
  const a = polar(INNER, start);
  const b = polar(outer, start);
  const c = polar(outer, end);
  const d = polar(INNER, end);
  return `M${a.x},${a.y} L${b.x},${b.y} A${round2(outer)},${round2(outer)} 0 0 1 ${c.x},${c.y} L${d.x},${d.y} A${round2(INNER)},${round2(INNER)} 0 0 0 ${a.x},${a.y} Z`;
}

export function distanceSegments(heatmap: DistanceHeatmapData): Segment[] {
  const largest = Math.max(1, ...heatmap.distance_counts);
  const hot = new Set(heatmap.hot_distances);
  return Array.from({ length: POCKETS }, (_, i) => {
    const distance = i - 18;
    const count = heatmap.distance_counts[i] ?? 0;
    const t = count / largest;
    const length = (OUTER - INNER) * 0.4 * (0.2 + 0.8 * t);
    return {
      distance,
      count,
      t,
      length,
      opacity: 0.3 + 0.7 * t,
      color: segmentColor(t, hot.has(distance)),
      path: ringSegment(i, length),
      title: `Distance ${signed(distance)}: ${count} fois`,
    };
  });
}

/** Wheel positions after the newest number that the average throw covers, within one deviation. */
export function predictedSpan(mean: number, deviation: number): { from: number; to: number } {
  return { from: Math.floor(mean - deviation), to: Math.ceil(mean + deviation) };
}

/**
 * The drawing for the newest number (null with no history); `signaturePredictions` are the native
 * signature's numbers, also drawn as predicted.
 */
export function distanceWheel(heatmap: DistanceHeatmapData, newest: number | null, signaturePredictions: readonly number[] = []): DistanceWheel {
  const segments = distanceSegments(heatmap);
  const { avg_distance: mean, std_dev: deviation } = heatmap;
  const span = predictedSpan(mean, deviation);
  const from = newest === null ? -1 : wheelPosition(newest);
  const predicted = new Set(signaturePredictions);
  if (from >= 0) for (let k = span.from; k <= span.to; k++) predicted.add(pocketAt(from + k));

  const labels = wheelOrder.map((number, position) => {
    const isNewest = number === newest;
    const isPredicted = !isNewest && predicted.has(number);
    const color = isNewest ? NEWEST_COLOR : isPredicted ? PREDICTED_COLOR : isRed(number) ? RED_COLOR : OTHER_COLOR;
    const { x, y } = polar(LABELS, (position + 0.5) * TURN);
    return { number, x, y, color, newest: isNewest, predicted: isPredicted };
  });

  let arrow = '';
  if (from >= 0) {
    const start = polar(LABELS - 8, (from + 0.5) * TURN);
    const target = polar(LABELS - 8, (from + (span.from + span.to) / 2 + 0.5) * TURN);
    arrow = `M${start.x},${start.y} Q${CENTRE},${CENTRE} ${target.x},${target.y}`;
  }
  return {
    size: WHEEL_SIZE,
    centre: CENTRE,
    inner: round2(INNER),
    outer: round2(OUTER),
    segments,
    labels,
    arrow,
    meanText: signed(Math.round(mean)),
    deviationText: `±${formatDecimal(deviation, 1)}`,
  };
}
