// What the side panels show: the export file, the alerts, the bankroll advice and the floating widget's run.

import { csvText } from '../../csv';
import { log } from '../../log';
import { pocketColor } from '../../wheel';
import type { StakePlan } from '../game/engine';
import { type Glance, type Method, gapStats, methodBaseNumbers } from '../game/methods';
import { followsProgression } from '../game/stake';
import { formatMoney } from '../../money';
import { type ScreenState, profit } from '../game/state';

export interface ExportFile {
  name: string;
  content: string;
}

const COLOR_NAMES = { green: 'Vert', red: 'Rouge', black: 'Noir' } as const;
const OUTCOME_TEXT = { won: 'GAGNÉ', lost: 'PERDU', observed: 'OBSERVÉ' } as const;

export const EXPORT_HEADER = ['Spin', 'Numéro', 'Couleur', 'Numéros misés', 'Mise totale (€)', 'Résultat', 'Solde (€)'];

/**
 * The history as CSV, newest first: each spin with what was staked on it, how it came out as it was played and
 * the balance after it. A number with no play kept beside it (entered before plays were kept) has only its number.
 */
export function exportCsv(state: ScreenState, now: number): ExportFile {
  const newest = Math.max(state.tour, state.history.length);
  const rows = state.history.map((n, i) => {
    const play = state.plays[i]?.n === n ? state.plays[i] : null;
    const spin = [String(newest - i), String(n), COLOR_NAMES[pocketColor(n)]];
    if (!play) return [...spin, '', '', '', ''];
    return [...spin, play.numbers.join(' '), formatMoney(play.stake), OUTCOME_TEXT[play.outcome], formatMoney(play.balance)];
  });
  return {
    name: `ravoline_export_${new Date(now).toISOString().slice(0, 10)}.csv`,
    content: csvText([EXPORT_HEADER, ...rows]),
  };
}

/**
 * Saves the export through `save`, which answers the file's path, or null when the player cancelled. Answers
 * what the screen says of it (nothing after a cancel).
 */
export async function saveExport(file: ExportFile, save: (file: ExportFile) => Promise<string | null>): Promise<string | null> {
  try {
    const path = await save(file);
    return path === null ? null : `Export enregistré : ${path}`;
  } catch (error) {
    log.error('[Export] Erreur enregistrement CSV:', error);
    return "L'export n'a pas pu être enregistré";
  }
}

export interface Alert {
  type: 'warning' | 'danger';
  method: string;
  message: string;
}

const oneDecimal = (x: number) => x.toFixed(1).replace('.', ',');

/**
 * The alerts of the enabled methods the game stakes by its progression (`stake`, the plan of the next spin,
 * tells which an engine stakes itself) and of the capital.
 */
export function computeAlerts(
  state: ScreenState,
  glance: (method: Method) => Glance = (method) => gapStats(method, state.history, state, state.gapCounters),
  stake: StakePlan = { contributions: [] },
): Alert[] {
  if (state.history.length === 0) return [];
  const alerts: Alert[] = [];
  for (const method of state.methods) {
    if (!method.enabled || !followsProgression(stake, method)) continue;
    const gap = glance(method);
    if (gap.currentGap >= 10) {
      alerts.push({ type: 'warning', method: method.name, message: `Écart de ${gap.currentGap} spins sans gain!` });
    }
    if (gap.actual < gap.theo / 2 && method.hits + method.misses >= 20) {
      alerts.push({
        type: 'danger',
        method: method.name,
        message: `Performance faible: ${oneDecimal(gap.actual)}% (théo: ${oneDecimal(gap.theo)}%)`,
      });
    }
  }
  const result = profit(state);
  // Play stops at the stop loss, or where one chip a number more could pass it.
  if (result <= state.stopLoss || stake.held?.limit === 'stop-loss') {
    alerts.push({ type: 'danger', method: 'Capital', message: `Stop loss atteint ! (${formatMoney(result)} €)` });
  } else if (result <= 0.8 * state.stopLoss) {
    alerts.push({ type: 'danger', method: 'Capital', message: `Proche du stop loss! (${formatMoney(result)}€)` });
  }
  return alerts;
}

export interface BankrollAdvice {
  level: 'high' | 'moderate' | 'ok';
  icon: string;
  title: string;
  message: string;
}

export function bankrollAdvice(stake: number, capital: number): BankrollAdvice {
  if (stake <= 0) {
    return { level: 'ok', icon: '🟢', title: 'Risque OK', message: "Aucune mise au prochain spin : rien n'est engagé sur votre capital." };
  }
  if (capital <= 0) {
    return { level: 'high', icon: '🔴', title: 'Risque ÉLEVÉ', message: 'Capital épuisé : il ne couvre plus aucune mise.' };
  }
  const pct = (stake / capital) * 100;
  const p = oneDecimal(pct);
  if (pct > 10) {
    return { level: 'high', icon: '🔴', title: 'Risque ÉLEVÉ', message: `Mise trop élevée (${p}% du capital). Réduisez le jeton.` };
  }
  if (pct > 5) {
    return { level: 'moderate', icon: '🟡', title: 'Risque MODÉRÉ', message: `Mise à ${p}% du capital. Prudence recommandée.` };
  }
  const spins = Math.floor(capital / (stake * 3));
  return { level: 'ok', icon: '🟢', title: 'Risque OK', message: `Mise à ${p}% du capital. Vous pouvez jouer ~${spins} spins.` };
}

export interface Run {
  hit: boolean;
  length: number;
}

/**
 * The floating widget's run: how many of the newest numbers in a row fell inside (or outside) the sets of
 * the enabled methods and the zero. The repetition extra is left out: it always holds the newest number.
 * Null when nothing is covered or nothing was spun.
 */
export function currentRun(state: ScreenState): Run | null {
  const covered = new Set<number>();
  for (const method of state.methods) {
    if (!method.enabled) continue;
    for (const n of methodBaseNumbers(method)) covered.add(n);
    if (state.playZero) covered.add(0);
  }
  if (covered.size === 0 || state.history.length === 0) return null;
  const hit = covered.has(state.history[0]);
  let length = 0;
  while (length < state.history.length && covered.has(state.history[length]) === hit) length += 1;
  return { hit, length };
}
