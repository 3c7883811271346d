// What the calibration screen lists: the chips' labels and the key points of the table it asks for.

// "0,10€" for the small chips, "25€" for the others.
export function chipLabel(value: number): string {
  return `${value < 1 ? value.toFixed(2).replace('.', ',') : String(value)}€`;
}

export interface KeyPoint {
  number: number;
  description: string;
}

export const KEY_POINTS: readonly KeyPoint[] = [
  { number: 0, description: 'Zéro (vert)' },
  { number: 1, description: '1 - Gauche Bas' },
  { number: 3, description: '3 - Gauche Haut' },
  { number: 10, description: '10 - Quart Bas' },
  { number: 12, description: '12 - Quart Haut' },
  { number: 19, description: '19 - Milieu Bas' },
  { number: 21, description: '21 - Milieu Haut' },
  { number: 28, description: '28 - Trois-Quarts Bas' },
  { number: 30, description: '30 - Trois-Quarts Haut' },
  { number: 34, description: '34 - Droite Bas' },
  { number: 36, description: '36 - Droite Haut' },
];
