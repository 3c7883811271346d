import { describe, expect, it } from 'vitest';
import { type Observation, initialObservation, observationQuality, observationStatus, observe } from './observation';

const watching = (): Observation => initialObservation(true);

describe('the observation window', () => {
  it('the 11th observed number pushes the oldest out, with its hit', () => {
    const o = watching();
    const covered = new Set([1, 2, 3]);
    observe(o, 1, covered, 10);
    for (let n = 10; n < 19; n++) observe(o, n, covered, 10);
    expect([o.window.length, o.hits]).toEqual([10, 1]);
    observe(o, 20, covered, 10);
    expect(o.window).toEqual([20, 18, 17, 16, 15, 14, 13, 12, 11, 10]);
    expect(o.hits).toBe(0);
  });

  it('a number leaving the window takes the hit it made when it fell, whatever is covered now', () => {
    const o = watching();
    observe(o, 5, new Set([5]), 2);
    observe(o, 9, new Set([9]), 2);
    // Neither leaving number is covered any more, and the new one misses.
    observe(o, 30, new Set([1]), 2);
    expect([o.window, o.hits]).toEqual([[30, 9], 1]);
    observe(o, 31, new Set([9]), 2);
    expect([o.window, o.hits]).toEqual([[31, 30], 0]);
  });

  it.each([
    ['off', { on: false, seen: 10, hits: 0 }, 5, 'inactive'],
    ['fewer than 5 numbers', { on: true, seen: 4, hits: 4 }, 5, 'waiting'],
    // 5 of 37 covered: the expected rate is 13.5 %.
    ['a rate at 0.8 of the coverage', { on: true, seen: 10, hits: 2 }, 5, 'good'],
    ['a rate between 0.5 and 0.8 of it', { on: true, seen: 10, hits: 1 }, 5, 'neutral'],
    ['a rate below half of it', { on: true, seen: 10, hits: 0 }, 5, 'bad'],
  ])('the quality with %s', (_, { on, seen, hits }, coveredCount, quality) => {
    const o: Observation = { on, window: Array(seen).fill(20), hitFlags: Array(seen).fill(false), hits };
    expect(observationQuality(o, coveredCount)).toBe(quality);
  });

  it('says when a full window of good quality is there to resume on', () => {
    const o = watching();
    const covered = new Set([7]);
    for (let i = 0; i < 4; i++) observe(o, 7, covered, 5);
    expect(observationStatus(o, 1, 5)).toEqual({ quality: 'waiting', label: 'En attente', seen: 4, length: 5, readyToResume: false });
    observe(o, 7, covered, 5);
    expect(observationStatus(o, 1, 5)).toEqual({ quality: 'good', label: 'Bonne', seen: 5, length: 5, readyToResume: true });
    expect(observationStatus(initialObservation(), 1, 5)).toBeNull();
  });
});
