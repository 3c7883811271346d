// What the screen calls significant, and how it writes a p-value: a test at 5 %, the p in French with as many
// decimals as it needs ("0,48", "0,012", "< 0,001").

import { formatDecimal } from '../../money';

export const SIGNIFICANCE = 0.05;

export const isSignificant = (p: number) => p < SIGNIFICANCE;

/**
 * Two decimals from 0.1, three below, "< 0,001" under that. A value just under 5 % keeps a fourth decimal
 * (cut, not rounded), so that a significant p never reads "0,050".
 */
export function formatP(p: number): string {
  if (p >= 0.1) return formatDecimal(p, 2);
  if (p < 0.001) return '< 0,001';
  if (p < SIGNIFICANCE && p >= 0.0495) return formatDecimal(Math.floor(p * 1e4) / 1e4, 4);
  return formatDecimal(p, 3);
}

/** "p corrigé 0,48": a p-value adjusted for the family of counts it was picked from. */
export const correctedText = (p: number) => `p corrigé ${formatP(p)}`;

/** "p = 0,41", "p < 0,001". */
export function pText(p: number): string {
  const shown = formatP(p);
  return shown.startsWith('<') ? `p ${shown}` : `p = ${shown}`;
}
