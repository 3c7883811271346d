// The evidence behind "hot" and "biais" in words a player reads: each count's corrected p (Holm's adjustment
// across the family looked at), the chance of a real edge, and the spins a confirmation still needs. A number
// or a sector is called significant only when its corrected p passes a 5 % test; when none does, the panel
// says so plainly with the leader's corrected p (the smallest of the family, so the one that decided).

import type { BiasEvidence } from '../../native';
import type { PocketEvidence } from '../game/pocketEvidence';
import { correctedText, formatP, isSignificant } from '../game/significance';

/**
 * A probability in whole percent, never rounded to a certainty: "83 %", "> 99 %", "< 1 %"; in a sentence
 * (`inWords`) "plus de 99 %", "moins de 1 %".
 */
export function percentText(probability: number, inWords = false): string {
  if (probability >= 0.995) return inWords ? 'plus de 99 %' : '> 99 %';
  if (probability < 0.005) return inWords ? 'moins de 1 %' : '< 1 %';
  return `${Math.round(probability * 100)} %`;
}

/** The plain sentence when no number passes the corrected test; null when one does. */
export function noNumberSentence(leaderCorrectedP: number): string | null {
  return isSignificant(leaderCorrectedP) ? null : `Aucun numéro ne se distingue du hasard : ${correctedText(leaderCorrectedP)}`;
}

export function noSectorSentence(leaderCorrectedP: number): string | null {
  return isSignificant(leaderCorrectedP) ? null : `Aucun secteur ne se distingue du hasard : ${correctedText(leaderCorrectedP)}`;
}

/**
 * The label a list of numbers called "hot" from counts carries: the ones that pass the corrected test, named
 * with the largest of their corrected p ("significatif : 17 (p corrigé 0,009) · autres non significatifs"), or
 * the best corrected p of the list when none does ("p corrigé 0,41 · non significatif").
 */
export function hotLabel(numbers: readonly { number: number; correctedP: number }[]): string | null {
  if (numbers.length === 0) return null;
  const passing = numbers.filter((n) => isSignificant(n.correctedP));
  if (passing.length === 0) return `${correctedText(Math.min(...numbers.map((n) => n.correctedP)))} · non significatif`;
  const worst = Math.max(...passing.map((n) => n.correctedP));
  const named = passing.length === 1 ? `significatif : ${passing[0].number} (${correctedText(worst)})` : `significatifs : ${passing.map((n) => n.number).join(', ')} (p corrigé ≤ ${formatP(worst)})`;
  return passing.length < numbers.length ? `${named} · autres non significatifs` : named;
}

export interface EvidenceRow {
  /** "17", "Voisins", "Autour du 17". */
  label: string;
  observed: number;
  expected: number;
  correctedP: number;
  significant: boolean;
  /** Chance of beating a straight bet's break-even, in words. */
  edge: string;
}

export interface EvidenceView {
  spins: number;
  /** Kuiper's p of the wheel positions (null without the native answer). */
  kuiperP: number | null;
  numbers: EvidenceRow[];
  /** "Aucun numéro ne se distingue du hasard : p corrigé 0,48", or null when the leader passes. */
  numberSentence: string | null;
  sectors: EvidenceRow[];
  sectorSentence: string | null;
  /** How often a fair wheel gives a leader as frequent as this one, in words. */
  leaderChance: string | null;
  /** The spins still needed to confirm the leader's edge, in words. */
  toConfirm: string | null;
}

/** Leading numbers and sectors the list shows. */
const SHOWN_NUMBERS = 3;
const SHOWN_SECTORS = 2;

const SECTOR_NAMES: Record<string, string> = { voisins: 'Voisins', tiers: 'Tiers', orphelins: 'Orphelins', zero: 'Zéro' };

/** "voisins" → "Voisins"; "n17" (the nine pockets around 17) → "Autour du 17". */
export function sectorLabel(name: string): string {
  return SECTOR_NAMES[name] ?? (name.startsWith('n') ? `Autour du ${name.slice(1)}` : name);
}

/** "240 spins", "1 240 spins". */
const spinsText = (spins: number) => `${spins.toLocaleString('fr-FR')} spins`;

/**
 * What the leader's confirmation needs, were its observed rate its true one: the spins a test at 5 % with
 * 80 % power needs, less those seen.
 */
export function toConfirmText(leader: number, spinsNeeded: number | null, spins: number): string {
  if (spinsNeeded === null) return `Le ${leader} ne sort pas plus d'une fois sur 36 : aucun avantage à confirmer`;
  const still = spinsNeeded - spins;
  return still > 0
    ? `Au taux actuel du ${leader}, il faudrait encore ${spinsText(still)} pour le confirmer (test à 5 %, puissance 80 %)`
    : `Au taux actuel du ${leader}, les spins vus suffisent pour le confirmer (test à 5 %, puissance 80 %)`;
}

const row = (label: string, observed: number, expected: number, correctedP: number, edge: number): EvidenceRow => ({
  label,
  observed,
  expected,
  correctedP,
  significant: isSignificant(correctedP),
  edge: percentText(edge),
});

/** The native evidence answer as the list shows it; null without spins. */
export function fromNativeEvidence(answer: BiasEvidence): EvidenceView | null {
  const leader = answer.numbers[0];
  if (answer.total_spins === 0 || !leader) return null;
  const sectors = [...answer.sectors].sort((a, b) => a.holm_p_value - b.holm_p_value).slice(0, SHOWN_SECTORS);
  const numbers = answer.numbers.slice(0, SHOWN_NUMBERS);
  return {
    spins: answer.total_spins,
    kuiperP: answer.kuiper_p_value,
    numbers: numbers.map((n) => row(String(n.number), n.observed, n.expected, n.holm_p_value, n.edge_probability)),
    numberSentence: noNumberSentence(leader.holm_p_value),
    sectors: sectors.map((s) => row(sectorLabel(s.name), s.observed, s.expected, s.holm_p_value, s.edge_probability)),
    sectorSentence: sectors.length > 0 ? noSectorSentence(sectors[0].holm_p_value) : null,
    leaderChance: `Sur une roue équilibrée, un numéro sort ${leader.observed} fois ou plus dans ${percentText(answer.max_count_p_value, true)} des cas`,
    toConfirm: toConfirmText(leader.number, answer.spins_needed, answer.total_spins),
  };
}

/** The page's own figures when the native side is unavailable: the numbers only. */
export function fromPocketEvidence(pockets: readonly PocketEvidence[]): EvidenceView | null {
  const spins = pockets.reduce((sum, p) => sum + p.observed, 0);
  if (spins === 0) return null;
  const leading = [...pockets].sort((a, b) => b.observed - a.observed || a.number - b.number).slice(0, SHOWN_NUMBERS);
  return {
    spins,
    kuiperP: null,
    numbers: leading.map((p) => row(String(p.number), p.observed, spins / 37, p.holmPValue, p.edgeProbability)),
    numberSentence: noNumberSentence(leading[0].holmPValue),
    sectors: [],
    sectorSentence: null,
    leaderChance: null,
    toConfirm: null,
  };
}
