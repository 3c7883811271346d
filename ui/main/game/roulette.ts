// The table's money rules: the chip a game plays and the roulette variants with their payouts.

import { CHIP_VALUES } from '../../money';

/** The chip the game plays at `chipIndex` (the smallest for an index out of the list). */
export function chipValueAt(chipIndex: number): number {
  return CHIP_VALUES[chipIndex] ?? CHIP_VALUES[0];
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
