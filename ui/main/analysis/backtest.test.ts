import { describe, expect, it } from 'vitest';
import { runNote, strategyName } from './backtest';

describe('the backtester results in words', () => {
  it.each([
    ['sectors', 'SECTEURS'],
    ['tiers', 'TIERS'],
    ['sniper', 'SNIPER'],
    ['orphelins', 'ORPHELINS'],
  ])('the strategy %s reads %s', (key, name) => {
    expect(strategyName(key)).toBe(name);
  });

  const game = '2026-12-17T10:00:00.000Z';
  it.each([
    [{ game, tour: 120 }, { game, tour: 120 }, 'Calculé au tour #120', false],
    [{ game, tour: 120 }, { game, tour: 121 }, "Calculé au tour #120 · 1 spin depuis : relancez pour l'actualiser", true],
    [{ game, tour: 120 }, { game, tour: 570 }, "Calculé au tour #120 · 450 spins depuis : relancez pour l'actualiser", true],
    [{ game, tour: 120 }, { game: 'next', tour: 200 }, "Calculé sur une partie précédente : relancez pour l'actualiser", true],
    [{ game, tour: 120 }, { game, tour: 3 }, "Calculé au tour #120, l'historique a changé depuis : relancez pour l'actualiser", true],
  ])('run at %j, seen at %j: "%s"', (ran, now, text, stale) => {
    expect(runNote(ran, now)).toEqual({ text, stale });
  });
});
