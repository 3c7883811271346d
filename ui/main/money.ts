// Money rules of the main screen: euros added in whole cents so that sums over many spins never drift,
// the chips, the roulette variants and their payouts, and the French display of amounts.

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

/** Chip values in euros, selected by index. */
export const CHIP_VALUES: readonly number[] = [0.1, 0.2, 0.5, 1, 2, 5, 25, 100];

export function chipValueAt(chipIndex: number): number {
  return CHIP_VALUES[chipIndex] ?? CHIP_VALUES[0];
}

/** Chip label: "0,10", "0,50", "1", "25" (a trailing ",00" is dropped). */
export function formatChip(value: number): string {
  return formatMoney(value).replace(/,00$/, '');
}

export interface RouletteType {
  name: string;
  /** Returned per unit staked on a winning straight number, stake included. */
  basePayout: number;
  hasMultipliers: boolean;
  multiplierRange: [number, number] | null;
  description: string;
}

export const ROULETTE_TYPES: Readonly<Record<string, RouletteType>> = {
  classic: {
    name: 'Roulette Classique',
    basePayout: 36,
    hasMultipliers: false,
    multiplierRange: null,
    description: 'Payout standard 35:1',
  },
  lightning: {
    name: 'Lightning Roulette',
    basePayout: 30,
    hasMultipliers: true,
    multiplierRange: [50, 500],
    description: 'Payout 29:1 + multiplicateurs 50x-500x',
  },
  xxxtreme: {
    name: 'XXXtreme Lightning',
    basePayout: 20,
    hasMultipliers: true,
    multiplierRange: [50, 2000],
    description: "Payout 19:1 + double strike jusqu'à 2000x",
  },
  goldVault: {
    name: 'Gold Vault Roulette',
    basePayout: 25,
    hasMultipliers: true,
    multiplierRange: [50, 500],
    description: 'Payout 24:1 + multiplicateurs coffre',
  },
  dynasty: {
    name: 'Dynasty Lightning',
    basePayout: 30,
    hasMultipliers: true,
    multiplierRange: [50, 500],
    description: 'Payout 29:1 + multiplicateurs',
  },
  redDoor: {
    name: 'Red Door Roulette',
    basePayout: 30,
    hasMultipliers: true,
    multiplierRange: [50, 500],
    description: 'Payout 29:1 + bonus porte rouge',
  },
  fireball: {
    name: 'Fireball Roulette',
    basePayout: 31,
    hasMultipliers: true,
    multiplierRange: [50, 2500],
    description: 'Payout 30:1 + fireball bonus jusqu\'à 2500x',
  },
};

export function rouletteTypeOf(key: string): RouletteType {
  return ROULETTE_TYPES[key] ?? ROULETTE_TYPES.classic;
}

/** Payout of a win: the typed bonus multiplier applies only to variants that have multipliers. */
export function effectivePayout(rouletteType: string, bonusMultiplier: number): number {
  const type = rouletteTypeOf(rouletteType);
  return type.hasMultipliers && bonusMultiplier > 1 ? type.basePayout * bonusMultiplier : type.basePayout;
}
