import { describe, expect, it } from 'vitest';
import { buildCurvePath, lineChart } from './geometry';

describe('lineChart', () => {
  it('spreads the points over the 440 × 120 plot, the lowest value at the bottom', () => {
    const chart = lineChart([-10, 30, 10]);
    expect(chart.points).toEqual([
      { x: 50, y: 130 },
      { x: 270, y: 10 },
      { x: 490, y: 70 },
    ]);
    expect(chart.grid.map((line) => [line.y, line.value])).toEqual([
      [10, 30],
      [40, 20],
      [70, 10],
      [100, 0],
      [130, -10],
    ]);
    expect(chart.zeroY).toBe(100);
    expect(chart.rising).toBe(true);
  });

  it('draws two equal values flat in the middle of a range widened by 5 each way', () => {
    const chart = lineChart([20, 20]);
    expect([chart.lo, chart.hi]).toEqual([15, 25]);
    expect(chart.points.map((p) => p.y)).toEqual([70, 70]);
    expect(chart.zeroY).toBeNull();
    expect(chart.rising).toBe(true);
  });

  it('falls when the last value is below the first, and keeps a tiny span drawable', () => {
    expect(lineChart([5, 8, 4]).rising).toBe(false);
    const tiny = lineChart([1, 1.001]);
    expect(tiny.points.every((p) => Number.isFinite(p.y))).toBe(true);
  });

  it('closes the area along the bottom of the plot', () => {
    const chart = lineChart([0, 10]);
    expect(chart.area).toBe(`${chart.curve} L490,130 L50,130 Z`);
  });
});

describe('buildCurvePath', () => {
  it('curves to each midpoint with the earlier point as control, then ends straight on the last point', () => {
    const path = buildCurvePath([
      { x: 0, y: 0 },
      { x: 10, y: 20 },
      { x: 30, y: 10 },
    ]);
    expect(path).toBe('M0,0 Q0,0 5,10 Q10,20 20,15 L30,10');
  });
});
