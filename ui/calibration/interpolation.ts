// Fills the 36 number cells of the betting layout from the ten captured key points.
// The layout is 12 columns of 3: number n lies in column floor((n - 1) / 3) and row (n - 1) % 3,
// row 0 at the bottom (1, 4, …, 34), row 2 at the top (3, 6, …, 36).
import { log } from '../log';
import type { ScreenPosition } from '../calibrationRecord';

interface ReferenceColumn {
  column: number;
  bottom: number;
  top: number;
}

const REFERENCE_COLUMNS: readonly ReferenceColumn[] = [
  { column: 0, bottom: 1, top: 3 },
  { column: 3, bottom: 10, top: 12 },
  { column: 6, bottom: 19, top: 21 },
  { column: 9, bottom: 28, top: 30 },
  { column: 11, bottom: 34, top: 36 },
];

export const INTERPOLATION_KEY_NUMBERS = REFERENCE_COLUMNS.flatMap((c) => [c.bottom, c.top]).sort((a, b) => a - b);

function midpoint(a: ScreenPosition, b: ScreenPosition): ScreenPosition {
  return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
}

// Multiplying before dividing keeps an exact half exact, so Math.round (halves upwards) sees it.
function between(from: number, to: number, step: number, span: number): number {
  return Math.round(from + ((to - from) * step) / span);
}

// Returns the numbers with every missing cell from 1 to 36 filled in. A cell that already has a
// position (captured or interpolated earlier) keeps it; zero is never interpolated.
export function interpolateNumbers(numbers: Record<string, ScreenPosition>): Record<string, ScreenPosition> {
  if (INTERPOLATION_KEY_NUMBERS.some((n) => !numbers[String(n)])) {
    log.info('[Calibration] Need all 10 key points for interpolation');
    return numbers;
  }
  const filled = { ...numbers };
  const endPoint = (reference: ReferenceColumn, row: number): ScreenPosition => {
    const bottom = numbers[String(reference.bottom)];
    const top = numbers[String(reference.top)];
    return row === 0 ? bottom : row === 2 ? top : midpoint(bottom, top);
  };
  for (let n = 1; n <= 36; n++) {
    if (filled[String(n)]) continue;
    const column = Math.floor((n - 1) / 3);
    const row = (n - 1) % 3;
    const index = REFERENCE_COLUMNS.findIndex(
      (a, i) => i + 1 < REFERENCE_COLUMNS.length && a.column <= column && column <= REFERENCE_COLUMNS[i + 1].column,
    );
    if (index < 0) {
      log.info('[Calibration] Could not find reference columns for', n);
      continue;
    }
    const a = REFERENCE_COLUMNS[index];
    const b = REFERENCE_COLUMNS[index + 1];
    const p = endPoint(a, row);
    const q = endPoint(b, row);
    const step = column - a.column;
    const span = b.column - a.column;
    filled[String(n)] = { x: between(p.x, q.x, step, span), y: between(p.y, q.y, step, span) };
  }
  log.info('[Calibration] Interpolation complete - all 36 numbers calculated');
  return filled;
}
