// A game's summary in words and figures for the summary dialog.

import type { GameReport } from '../../gameReport';
import { formatMoney, formatSigned } from '../../money';
import type { EndReason, GameSummary, Run } from './course';

const TITLES: Record<EndReason, string> = {
  'new-game': 'Partie terminée',
  'stop-gain': 'Partie terminée : objectif atteint',
  'stop-loss': 'Partie terminée : stop loss atteint',
  'sign-out': 'Déconnexion : bilan de la partie',
};

const euros = (amount: number) => `${formatMoney(amount)} €`;
const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? 's' : ''}`;

function run(r: Run, word: string): string {
  return r.length === 0 ? 'aucune' : `${plural(r.length, word)} de suite (${formatSigned(r.amount)} €)`;
}

/** `title` replaces the title of the reason (the course so far, while the game goes on). */
export function gameReport(summary: GameSummary, title = TITLES[summary.reason]): Omit<GameReport, 'exportCsv'> {
  const staked = summary.played < summary.numbers ? ` (${plural(summary.played, 'misé')})` : '';
  return {
    title,
    rows: [
      { label: 'Spins', value: `${summary.numbers}${staked}` },
      { label: 'Misé', value: euros(summary.staked) },
      { label: 'Gagné', value: euros(summary.won) },
      { label: 'Résultat', value: `${formatSigned(summary.result)} €`, tone: summary.result >= 0 ? 'gain' : 'loss' },
      { label: 'Capital', value: `${formatMoney(summary.start)} → ${euros(summary.end)}` },
      { label: 'Plus forte baisse', value: summary.largestFall > 0 ? `-${euros(summary.largestFall)}` : 'aucune' },
      { label: 'Meilleure série', value: run(summary.bestRun, 'gain') },
      { label: 'Pire série', value: run(summary.worstRun, 'perte') },
    ],
    curve: summary.curve,
  };
}

const STOPS: Partial<Record<EndReason, string>> = { 'stop-gain': 'Objectif atteint', 'stop-loss': 'Stop loss atteint' };

/** The line the screen keeps while a stop ended the game, until the player closes it: its result at a glance. */
export function stopLine(summary: GameSummary): string | null {
  const stop = STOPS[summary.reason];
  if (!stop) return null;
  return `🏁 Partie terminée, ${stop.toLowerCase()} : ${plural(summary.numbers, 'spin')}, ${formatSigned(summary.result)} €`;
}
