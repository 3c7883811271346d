// Thompson sampling over SNIPER's scoring categories: one Beta arm per category learns how often the targets
// that category led to were hit; a run draws one sample per arm to weigh the signals.

import type { RandomSource } from '../../game/platform';
import { beta } from './random';

export const CATEGORIES = ['PATTERN', 'SECTEUR', 'VOISINS', 'MARKOV', 'SIGNATURE'] as const;
export type Category = (typeof CATEGORIES)[number];

export interface Arm {
  alpha: number;
  beta: number;
  pulls: number;
}

const startArm = (): Arm => ({ alpha: 2, beta: 8, pulls: 0 });

/** The arms drift back towards Beta(1, 1) so that old outcomes weigh less. */
function decay(arm: Arm, keep: number): void {
  arm.alpha = 1 + (arm.alpha - 1) * keep;
  arm.beta = 1 + (arm.beta - 1) * keep;
}

export class CategoryArms {
  arms = {} as Record<Category, Arm>;

  constructor(private readonly random: RandomSource) {
    this.reset();
  }

  /** One Beta draw per arm, divided by their sum. */
  sampleWeights(): Record<Category, number> {
    const draws = CATEGORIES.map((c) => beta(this.arms[c].alpha, this.arms[c].beta, this.random));
    const sum = draws.reduce((total, d) => total + d, 0);
    const weights = {} as Record<Category, number>;
    CATEGORIES.forEach((c, i) => (weights[c] = sum > 0 ? draws[i] / sum : 1 / CATEGORIES.length));
    return weights;
  }

  update(category: Category, hit: boolean): void {
    const arm = this.arms[category];
    arm.pulls += 1;
    if (hit) arm.alpha += 1;
    else arm.beta += 1;
    if (arm.pulls > 50 && arm.pulls % 20 === 0) decay(arm, 0.95);
  }

  softReset(): void {
    for (const c of CATEGORIES) decay(this.arms[c], 0.5);
  }

  reset(): void {
    for (const c of CATEGORIES) this.arms[c] = startArm();
  }
}
