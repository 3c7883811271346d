// @vitest-environment jsdom
// The history strip follows every kind of change of the history: spins (at and past the drawn balls and the
// history limit), undos, clears and restored lists, and always shows the newest hundred numbers in order.
import { cleanup, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import HistoryStrip from './HistoryStrip.svelte';
import { seededRandom } from '../testing/random';

afterEach(cleanup);

function drawn(): { balls: number[]; more: string | null; empty: boolean } {
  const strip = screen.getByTestId('history');
  const balls = [...strip.querySelectorAll('.ball')];
  return {
    balls: balls.map((b) => Number(b.textContent)),
    more: strip.querySelector('.more')?.textContent ?? null,
    empty: strip.querySelector('.empty') !== null,
  };
}

describe('history strip', () => {
  it.each([
    { seed: 1, limit: 500, moves: 400 },
    { seed: 2, limit: 30, moves: 200 },
    { seed: 3, limit: 100, moves: 300 },
    { seed: 4, limit: 101, moves: 300 },
  ])('shows the newest 100 numbers after a random game (seed $seed, history limit $limit)', ({ seed, limit, moves }) => {
    const next = seededRandom(seed);
    let history: number[] = [];
    let tour = 0;
    const view = render(HistoryStrip, { history, tour });
    for (let move = 0; move < moves; move++) {
      const roll = next();
      if (roll < 0.15 && history.length > 0) {
        history = history.slice(1);
        tour -= 1;
      } else if (roll < 0.17) {
        history = [];
      } else if (roll < 0.19) {
        // A restored game: another list altogether.
        history = Array.from({ length: Math.floor(next() * 150) }, () => Math.floor(next() * 37));
        tour += 3;
      } else {
        history = [Math.floor(next() * 37), ...history].slice(0, limit);
        tour += 1;
      }
      view.rerender({ history, tour });
      flushSync();
      const shown = drawn();
      expect(shown.balls, `move ${move}`).toEqual(history.slice(0, 100));
      expect(shown.more).toBe(history.length > 100 ? `+${history.length - 100}` : null);
      expect(shown.empty).toBe(history.length === 0);
    }
  });
});
