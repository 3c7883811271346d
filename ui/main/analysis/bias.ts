// "DETECTION BIAIS": the chi-square test of the wheel as the panel shows it — the native answer mapped to
// the indicator record, the page's own test when the native one is unavailable, the level's text and
// colour, and the p-value and sector verdict in words.

import type { BiasLevel as NativeLevel, BiasResult, SectorBiasResult } from '../../native';
import { formatDecimal } from '../../money';
import { POCKETS } from '../../wheel';
import { pText } from '../game/significance';

export type BiasLevel = 'STRONG' | 'MODERATE' | 'WEAK' | 'NONE' | 'INSUFFICIENT_DATA';

export interface BiasedNumber {
  number: number;
  direction: 'HOT';
  /** Percent above the expected count, rounded. */
  deviation: number;
}

export interface BiasIndicator {
  biasLevel: BiasLevel;
  chi_square: number;
  totalSpins: number;
  biasedNumbers: BiasedNumber[];
  /** Spins still missing before the test runs. */
  needed: number;
  playable: boolean;
}

export const MIN_BIAS_SPINS = 100;
/** Chi-square limits for 36 degrees of freedom at 95 %, 99 % and 99.9 %, and for one number at 95 %. */
const LIMIT_95 = 50.998;
const LIMIT_99 = 58.619;
const LIMIT_999 = 67.985;
const ONE_NUMBER_95 = 3.841;
const MAX_BIASED = 5;

export function waitingIndicator(totalSpins: number): BiasIndicator {
  return {
    biasLevel: 'INSUFFICIENT_DATA',
    chi_square: 0,
    totalSpins,
    biasedNumbers: [],
    needed: Math.max(0, MIN_BIAS_SPINS - totalSpins),
    playable: false,
  };
}

const playable = (level: BiasLevel) => level !== 'NONE' && level !== 'INSUFFICIENT_DATA';

/** The test on the page: the same chi-square over the 37 numbers, graded by the fixed limits. */
export function pageBiasTest(history: readonly number[]): BiasIndicator {
  const count = history.length;
  if (count < MIN_BIAS_SPINS) return waitingIndicator(count);
  const observed = new Array<number>(POCKETS).fill(0);
  for (const n of history) if (n >= 0 && n < POCKETS) observed[n] += 1;
  const e = count / POCKETS;
  let sum = 0;
  const biased: BiasedNumber[] = [];
  observed.forEach((o, number) => {
    const term = (o - e) ** 2 / e;
    sum += term;
    if (term > ONE_NUMBER_95 && o > e) biased.push({ number, direction: 'HOT', deviation: Math.round(((o - e) / e) * 100) });
  });
  const chi = Math.round(sum * 100) / 100;
  const level: BiasLevel = chi > LIMIT_999 ? 'STRONG' : chi > LIMIT_99 ? 'MODERATE' : chi > LIMIT_95 ? 'WEAK' : 'NONE';
  biased.sort((a, b) => Math.abs(b.deviation) - Math.abs(a.deviation));
  return { biasLevel: level, chi_square: chi, totalSpins: count, biasedNumbers: biased.slice(0, MAX_BIASED), needed: 0, playable: playable(level) };
}

const LEVELS: Record<NativeLevel, BiasLevel> = {
  Strong: 'STRONG',
  Moderate: 'MODERATE',
  Weak: 'WEAK',
  None: 'NONE',
  InsufficientData: 'INSUFFICIENT_DATA',
};

/** The native chi-square answer as the indicator shows it: only the numbers that come out too often. */
export function fromNativeBias(result: BiasResult): BiasIndicator {
  const level = LEVELS[result.bias_level] ?? 'INSUFFICIENT_DATA';
  if (level === 'INSUFFICIENT_DATA') return waitingIndicator(result.total_spins);
  const biased = result.biased_numbers
    .filter((b) => b.direction === 'Hot')
    .map((b) => ({ number: b.number, direction: 'HOT' as const, deviation: Math.round(b.deviation_percent) }))
    .sort((a, b) => Math.abs(b.deviation) - Math.abs(a.deviation))
    .slice(0, MAX_BIASED);
  return {
    biasLevel: level,
    chi_square: result.chi_square_value,
    totalSpins: result.total_spins,
    biasedNumbers: biased,
    needed: 0,
    playable: playable(level),
  };
}

export const BIAS_DISPLAY: Record<BiasLevel, { text: string; color: string }> = {
  STRONG: { text: 'BIAIS FORT', color: '#00e676' },
  MODERATE: { text: 'BIAIS MODERE', color: '#EAB308' },
  WEAK: { text: 'BIAIS FAIBLE', color: '#F97316' },
  NONE: { text: 'PAS DE BIAIS', color: '#EF4444' },
  INSUFFICIENT_DATA: { text: 'COLLECTE EN COURS', color: '#9CA3AF' },
};

export function biasDisplay(level: string): { text: string; color: string } {
  return BIAS_DISPLAY[level as BiasLevel] ?? BIAS_DISPLAY.INSUFFICIENT_DATA;
}

/**
 * The chance that a fair wheel gives a chi-square at least this large, for an even number of degrees of
 * freedom (36 for 37 numbers): the upper tail e^(−x/2) · Σ_{i<df/2} (x/2)^i / i!.
 */
export function chiSquarePValue(x: number, degreesOfFreedom: number): number {
  if (x <= 0) return 1;
  const half = x / 2;
  let term = Math.exp(-half);
  let sum = term;
  for (let i = 1; i < degreesOfFreedom / 2; i++) {
    term *= half / i;
    sum += term;
  }
  return Math.min(1, sum);
}

/** "p = 0,003 : très peu probable par hasard". */
export function pValueWords(p: number): string {
  const shown = p < 0.001 ? 'p < 0,001' : `p = ${formatDecimal(p, 3)}`;
  const words =
    p < 0.001
      ? 'quasi impossible par hasard'
      : p < 0.01
        ? 'très peu probable par hasard'
        : p < 0.05
          ? 'peu probable par hasard'
          : 'normal pour une roue équilibrée';
  return `${shown} : ${words}`;
}

/** The sector test's verdict for a player (Kuiper's test of the wheel positions), or null before the test can run. */
export function sectorVerdict(ks: SectorBiasResult, totalSpins: number): string | null {
  if (totalSpins < MIN_BIAS_SPINS) return null;
  if (!ks.has_sector_bias) return 'Secteurs : aucune zone de la roue ne sort plus que les autres';
  const zone = ks.dominant_sector ? ` (${ks.dominant_sector.join(', ')})` : '';
  return `Secteurs : une zone de la roue sort plus souvent${zone}`;
}

/** The sector verdict with the test's p-value, when it is known: "… (Kuiper p = 0,41)". */
export function sectorLine(verdict: string, kuiperP: number | null): string {
  return kuiperP === null ? verdict : `${verdict} (Kuiper ${pText(kuiperP)})`;
}
