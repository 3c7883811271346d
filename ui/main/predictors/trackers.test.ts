import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { pocketAt, signedDistance, unsignedDistance, wheelOrder, wheelPosition } from '../../wheel';
import { MarkovTracker, SequenceMemory, SessionLearning, SignatureTracker, createTrackers, importHistory } from './trackers';

beforeAll(() => setLogSink(null));

/** Numbers (oldest first) that fall `distances` pockets after each other, starting at `start`. */
function throws(start: number, distances: number[]): number[] {
  const numbers = [start];
  for (const d of distances) numbers.push(pocketAt(wheelPosition(numbers[numbers.length - 1]) + d));
  return numbers;
}

function feed(tracker: SignatureTracker, numbers: number[]): void {
  for (let i = 1; i < numbers.length; i++) tracker.add(numbers[i - 1], numbers[i]);
}

describe('wheel distances', () => {
  it.each([
    [0, 32, 1, 1],
    [32, 0, -1, 1],
    [0, 26, -1, 1],
    [26, 0, 1, 1],
    [0, 10, 18, 18],
    [10, 0, -18, 18],
    [0, 5, -18, 18],
    [17, 17, 0, 0],
    [40, 3, 0, 18],
  ])('%i → %i: signed %i, unsigned %i', (a, b, signed, unsigned) => {
    expect(signedDistance(a, b)).toBe(signed);
    expect(unsignedDistance(a, b)).toBe(unsigned);
  });
});

describe('signature tracker', () => {
  it('ten throws of +5 give average 5, deviation 0, consistency 100 and the one pocket 5 after the last number', () => {
    const tracker = new SignatureTracker();
    const numbers = throws(0, new Array(10).fill(5));
    feed(tracker, numbers);
    const last = numbers[numbers.length - 1];
    expect(tracker).toMatchObject({ avgDistance: 5, stdDev: 0, consistency: 100 });
    expect(tracker.predictedNumbers).toEqual([pocketAt(wheelPosition(last) + 5)]);
  });

  it('predicts nothing with fewer than 10 distances, even with 4 fast values', () => {
    const tracker = new SignatureTracker();
    feed(tracker, throws(0, new Array(9).fill(5)));
    expect(tracker.fastDistances).toHaveLength(5);
    expect(tracker.fastAvg).toBe(5);
    expect(tracker.predictedNumbers).toEqual([]);
    expect(tracker.consistency).toBe(0);
  });

  it('blends the fast window into the average, keeps 25 and 5 distances, and stops predicting when irregular', () => {
    const tracker = new SignatureTracker();
    // 20 throws of +2 then 5 of +12: slow mean 4, fast mean 12 → round(0.7 × 12 + 0.3 × 4) = 10, deviation 0.
    feed(tracker, throws(0, [...new Array(20).fill(2), ...new Array(5).fill(12)]));
    expect(tracker.distances).toHaveLength(25);
    expect(tracker.avgDistance).toBe(10);
    expect(tracker.stdDev).toBe(0);
  });

  it('stops predicting when the throw turns irregular', () => {
    const tracker = new SignatureTracker();
    feed(tracker, throws(0, new Array(10).fill(5)));
    expect(tracker.predictedNumbers).toHaveLength(1);
    // Alternating +18 and −18: both windows deviate by about 18, so the consistency falls to 0.
    feed(tracker, throws(7, Array.from({ length: 26 }, (_, i) => (i % 2 === 0 ? 18 : -18))));
    expect(tracker.distances).toHaveLength(25);
    expect(tracker.fastDistances).toHaveLength(5);
    expect(tracker.consistency).toBe(0);
    expect(tracker.predictedNumbers).toEqual([]);
  });

  it('is emptied by its reset', () => {
    const tracker = new SignatureTracker();
    feed(tracker, throws(0, new Array(12).fill(3)));
    tracker.reset();
    expect(tracker).toMatchObject({ distances: [], fastDistances: [], predictedNumbers: [], avgDistance: 0, consistency: 0 });
  });
});

describe('Markov tracker', () => {
  it('gives no successors at 49 transitions and gives them at 50 for numbers left at least 5 times', () => {
    const markov = new MarkovTracker();
    // 17 → 4 six times, 4 → 17 six times, the rest elsewhere: 49 transitions.
    for (let i = 0; i < 6; i++) markov.add(17, 4);
    for (let i = 0; i < 4; i++) markov.add(17, 9);
    for (let i = 0; i < 39; i++) markov.add(i % 37, (i + 1) % 37 === 17 ? 18 : (i + 1) % 37);
    expect(markov.totalTransitions).toBe(49);
    expect(markov.successors(17)).toEqual([]);

    markov.add(3, 5);
    const row17 = 10 + 1; // 6 + 4 above and one from the walk
    const lambda = Math.max(0.1, 2 * Math.exp(-row17 / 30));
    const list = markov.successors(17);
    expect(list[0]).toEqual({
      number: 4,
      count: 6,
      probability: (6 + lambda) / (row17 + 37 * lambda),
      rawProbability: 6 / row17,
      bias: (6 + lambda) / (row17 + 37 * lambda) - 1 / 37,
      shrinkage: lambda,
    });
    expect(list.map((s) => s.number)).toEqual([4, 9, 18]);
    // 36 was left once only.
    expect(markov.successors(36)).toEqual([]);
  });

  it('keeps at most 5 successors, the likeliest first', () => {
    const markov = new MarkovTracker();
    for (let j = 0; j < 30; j++) markov.add(8, j % 10);
    for (let j = 0; j < 25; j++) markov.add(1, 2);
    const list = markov.successors(8);
    expect(list).toHaveLength(5);
    for (let i = 1; i < list.length; i++) expect(list[i].probability).toBeLessThanOrEqual(list[i - 1].probability);
  });
});

describe('sequence memory', () => {
  it('lists the three most frequent followers of a pair', () => {
    const memory = new SequenceMemory();
    for (const [x, times] of [[5, 1], [6, 3], [7, 2], [8, 4]]) for (let i = 0; i < times; i++) memory.add(1, 2, x);
    expect(memory.followers(1, 2)).toEqual([
      { number: 8, count: 4 },
      { number: 6, count: 3 },
      { number: 7, count: 2 },
    ]);
    expect(memory.followers(2, 1)).toEqual([]);
  });
});

describe('Markov import', () => {
  it('imports a 100-number history as 99 transitions and 98 sequence entries, dropping earlier counts', () => {
    const trackers = createTrackers();
    for (let i = 0; i < 30; i++) trackers.markov.add(0, 0);
    trackers.sequences.add(0, 0, 0);
    const history = Array.from({ length: 100 }, (_, i) => (i * 7) % 37); // newest first

    expect(importHistory(trackers, history)).toBe(99);
    expect(trackers.markov.totalTransitions).toBe(99);
    expect(trackers.sequences.entries).toBe(98);
    expect(trackers.sequences.followers(0, 0)).toEqual([]);
    // The history repeats every 37 numbers: 14 then 7 was followed by 0 three times.
    expect(trackers.sequences.followers(14, 7)).toEqual([{ number: 0, count: 3 }]);
  });

  it('does nothing with fewer than 2 numbers', () => {
    const trackers = createTrackers();
    trackers.markov.add(1, 2);
    expect(importHistory(trackers, [5])).toBe(0);
    expect(trackers.markov.totalTransitions).toBe(1);
  });
});

describe('session learning', () => {
  it('scores the wheel windows, keeps bounded memories and learns the confidence from the numbers in play', () => {
    const learning = new SessionLearning();
    const x = wheelOrder[12]; // in windows 0 to 12
    learning.update(x, null, new Set());
    expect(learning.sectorScores.slice(0, 13)).toEqual(new Array(13).fill(1));
    expect(learning.sectorScores.slice(13)).toEqual(new Array(7).fill(0));
    expect(learning.predictionHistory).toEqual([]);

    for (let i = 0; i < 60; i++) learning.update(i % 37, (i + 36) % 37, new Set(i % 4 === 0 ? [i % 37] : [99]));
    expect(learning.totalSpins).toBe(61);
    expect(learning.signatureDistances).toHaveLength(30);
    expect(learning.predictionHistory).toHaveLength(50);
    expect(learning.confidence).toBeCloseTo(5 / 20);
    expect(Math.max(...[...learning.patternMemory.values()].map((f) => f.length))).toBeLessThanOrEqual(10);
  });

  it('averages the throw distances from 5 of them', () => {
    const learning = new SessionLearning();
    const numbers = throws(0, [3, 4, 4, 5]);
    for (let i = 1; i < numbers.length; i++) learning.update(numbers[i], numbers[i - 1], new Set());
    expect(learning.averageSignatureDistance()).toBeNull();
    learning.update(pocketAt(wheelPosition(numbers[4]) - 6), numbers[4], new Set());
    expect(learning.averageSignatureDistance()).toBe(Math.round((3 + 4 + 4 + 5 + 6) / 5));
  });
});
