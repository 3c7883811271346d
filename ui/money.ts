// Money on the page: euros added in whole cents so that sums over many spins never drift, the French display
// of amounts, and the casino's chip values (the game selects its chip among them, the calibration screen
// records where each lies on the casino's layout).

/** Sum of euro amounts, each converted to whole cents before it is added. */
export function addMoney(...amounts: number[]): number {
  return sumMoney(amounts, (amount) => amount);
}

/** The same sum over the amounts of a list, without building the list of amounts (the screen's redraws). */
export function sumMoney<T>(items: readonly T[], amountOf: (item: T) => number): number {
  let cents = 0;
  for (const item of items) cents += Math.round(amountOf(item) * 100);
  return cents / 100;
}

/** A single result rounded to cents. */
export function roundMoney(amount: number): number {
  return addMoney(amount);
}

/** "87,00"; the sign only for negative amounts. */
export function formatMoney(amount: number): string {
  return roundMoney(amount).toFixed(2).replace('.', ',');
}

/** "+0,00" / "-12,00": always signed. */
export function formatSigned(amount: number): string {
  const rounded = roundMoney(amount);
  return (rounded < 0 ? '-' : '+') + formatMoney(Math.abs(rounded));
}

/** A figure with a fixed number of decimals and a decimal comma: "12,5". */
export function formatDecimal(x: number, digits: number): string {
  return x.toFixed(digits).replace('.', ',');
}

/** The same, always signed: "+1,50", "-3,0", "+0". */
export function formatSignedDecimal(x: number, digits: number): string {
  const text = formatDecimal(Math.abs(x), digits);
  return (x < 0 && Number(x.toFixed(digits)) !== 0 ? '-' : '+') + text;
}

/** The largest amount a money field takes. */
export const MONEY_MAX = 1_000_000;

/** The casino's chip values in euros, smallest first (a game selects its chip by index). */
export const CHIP_VALUES: readonly number[] = [0.1, 0.2, 0.5, 1, 2, 5, 25, 100];

/** Chip label: "0,10", "0,50", "1", "25" (a trailing ",00" is dropped). */
export function formatChip(value: number): string {
  return formatMoney(value).replace(/,00$/, '');
}

/** A sign, whole euros, at most two decimals after a comma or a point (spaces are taken out first). */
const AMOUNT_TEXT = /^([+\-−])?(\d+)(?:[.,](\d{1,2}))?$/;

/**
 * A money field's text as an amount: a positive amount (a negative one for a loss limit, `sign` −1, typed with
 * its minus sign) of at most MONEY_MAX with two decimals; any other text is refused with the sentence that says
 * what the field takes.
 */
export function parseAmount(text: string, sign: 1 | -1 = 1): { value: number } | { error: string } {
  const example = sign === 1 ? '100 ou 12,50' : '-100';
  const match = AMOUNT_TEXT.exec(text.replace(/[\s\u00a0\u202f]/g, ''));
  if (!match) return { error: `Montant invalide : un nombre à deux décimales au plus (par exemple ${example}).` };
  const [, signMark, whole, cents = ''] = match;
  const size = (Number(whole) * 100 + Number(cents.padEnd(2, '0'))) / 100;
  const negative = signMark === '-' || signMark === '−';
  if (size === 0 || negative !== (sign === -1)) {
    return { error: sign === 1 ? 'Le montant doit être supérieur à 0 €.' : 'Le montant doit être négatif (par exemple -100).' };
  }
  if (size > MONEY_MAX) return { error: sign === 1 ? 'Le montant ne peut pas dépasser 1 000 000 €.' : 'La perte ne peut pas dépasser 1 000 000 €.' };
  return { value: sign * size };
}
