import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetLogSink, setLogSink } from '../log';
import { interpolateNumbers } from './interpolation';
import type { ScreenPosition } from '../calibrationRecord';

// A slightly irregular layout (as a streamed table is), with halves to round and a table that
// starts on a display to the left of the main one (negative x).
const KEY_POINTS: Record<string, ScreenPosition> = {
  '1': { x: -101, y: 301 },
  '3': { x: -100, y: 200 },
  '10': { x: 20, y: 300 },
  '12': { x: 20, y: 200 },
  '19': { x: 140, y: 300 },
  '21': { x: 140, y: 200 },
  '28': { x: 260, y: 301 },
  '30': { x: 260, y: 199 },
  '34': { x: 341, y: 300 },
  '36': { x: 338, y: 201 },
};

let lines: string[];
beforeEach(() => {
  lines = [];
  setLogSink((_level, args) => lines.push(args.join(' ')));
});
afterEach(resetLogSink);

describe('interpolateNumbers', () => {
  it.each([
    // number, expected, why
    [2, { x: -100, y: 251 }, 'midpoint of 1 and 3: (-100.5, 250.5), halves upwards'],
    [31, { x: 301, y: 301 }, 'halfway between 28 and 34: (300.5, 300.5)'],
    [35, { x: 340, y: 251 }, 'midpoint of 34 and 36: (339.5, 250.5)'],
    [4, { x: -61, y: 301 }, 'a third of the way from 1 to 10'],
    [8, { x: -20, y: 250 }, 'two thirds from the middle of column 0 to the middle of column 3'],
    [33, { x: 299, y: 200 }, 'halfway between 30 and 36: (299, 200)'],
  ])('places %i at %o (%s)', (n, expected) => {
    expect(interpolateNumbers(KEY_POINTS)[String(n)]).toEqual(expected);
  });

  it('fills all 36 numbers, keeps the key points as captured and leaves zero alone', () => {
    const filled = interpolateNumbers(KEY_POINTS);
    expect(Object.keys(filled).map(Number).sort((a, b) => a - b)).toEqual(
      Array.from({ length: 36 }, (_, i) => i + 1),
    );
    for (const [n, p] of Object.entries(KEY_POINTS)) expect(filled[n]).toEqual(p);
    expect(Object.values(filled).every((p) => Number.isInteger(p.x) && Number.isInteger(p.y))).toBe(true);
    expect(lines).toEqual(['[Calibration] Interpolation complete - all 36 numbers calculated']);
  });

  it('never replaces a recorded position: capturing key point 1 again moves only number 1', () => {
    const filled = interpolateNumbers(KEY_POINTS);
    const again = interpolateNumbers({ ...filled, '1': { x: 5, y: 7 } });
    expect(again).toEqual({ ...filled, '1': { x: 5, y: 7 } });
    expect(again['2']).toEqual({ x: -100, y: 251 });
  });

  it('computes nothing while a key point is missing', () => {
    const { '30': _missing, ...partial } = KEY_POINTS;
    const numbers = { ...partial, '0': { x: -150, y: 250 } };
    expect(interpolateNumbers(numbers)).toEqual(numbers);
    expect(lines).toEqual(['[Calibration] Need all 10 key points for interpolation']);
  });
});
