// Geometry of the line chart shared by the screens: the value range, the points, the grid, the
// smoothed curve and the area under it, all in the SVG's own units. No drawing here.

export interface ChartFrame {
  width: number;
  height: number;
  margin: { left: number; right: number; top: number; bottom: number };
}

/** 500 × 160 with room for the value labels at the left and the period labels below. */
export const DEFAULT_FRAME: ChartFrame = { width: 500, height: 160, margin: { left: 50, right: 10, top: 10, bottom: 30 } };

export interface Point {
  x: number;
  y: number;
}

export interface GridLine {
  y: number;
  value: number;
}

export interface LineChartGeometry {
  lo: number;
  hi: number;
  points: Point[];
  /** Five lines from the top of the plot (hi) to its bottom (lo). */
  grid: GridLine[];
  /** Height of the value 0 when it lies in the range, else null. */
  zeroY: number | null;
  curve: string;
  area: string;
  /** The last value is at least the first. */
  rising: boolean;
  plot: { left: number; top: number; right: number; bottom: number };
}

const round2 = (n: number) => Math.round(n * 100) / 100;
const at = (p: Point) => `${round2(p.x)},${round2(p.y)}`;

/**
 * From the first point, a quadratic curve to the middle of each next pair with the earlier point
 * as control, then a straight segment to the last point.
 */
export function buildCurvePath(points: readonly Point[]): string {
  if (points.length === 0) return '';
  let path = `M${at(points[0])}`;
  for (let i = 1; i < points.length; i++) {
    const previous = points[i - 1];
    const mid = { x: (previous.x + points[i].x) / 2, y: (previous.y + points[i].y) / 2 };
    path += ` Q${at(previous)} ${at(mid)}`;
  }
  if (points.length > 1) path += ` L${at(points[points.length - 1])}`;
  return path;
}

/** The geometry for two values or more (a single value has no line). */
export function lineChart(values: readonly number[], frame: ChartFrame = DEFAULT_FRAME): LineChartGeometry {
  const { width, height, margin } = frame;
  const plot = { left: margin.left, top: margin.top, right: width - margin.right, bottom: height - margin.bottom };
  const plotWidth = plot.right - plot.left;
  const plotHeight = plot.bottom - plot.top;

  let lo = Math.min(...values);
  let hi = Math.max(...values);
  if (lo === hi) {
    lo -= 5;
    hi += 5;
  }
  const span = hi - lo < 0.01 ? 1 : hi - lo;
  const yOf = (value: number) => plot.bottom - ((value - lo) / span) * plotHeight;

  const last = values.length - 1;
  const points = values.map((value, i) => ({ x: plot.left + (last > 0 ? i / last : 0) * plotWidth, y: yOf(value) }));
  const grid = [0, 0.25, 0.5, 0.75, 1].map((fraction) => ({
    y: plot.top + fraction * plotHeight,
    value: hi - (hi - lo) * fraction,
  }));
  const curve = buildCurvePath(points);
  const area =
    points.length > 0
      ? `${curve} L${at({ x: points[last].x, y: plot.bottom })} L${at({ x: points[0].x, y: plot.bottom })} Z`
      : '';
  return {
    lo,
    hi,
    points,
    grid,
    zeroY: lo <= 0 && 0 <= hi ? yOf(0) : null,
    curve,
    area,
    rising: values[last] >= values[0],
    plot,
  };
}
