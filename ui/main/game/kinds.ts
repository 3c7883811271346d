// The kinds of method: what gives a method its numbers.

/**
 * The kinds of method a feature folder brings and stakes itself (see `OwnStake`). A feature names its kind here
 * by declaration merging (`declare module`), so the kinds stay one closed union while the game names none of them.
 */
export interface FeatureMethodKinds {}

/** A fixed set: "fixed13", "fixed18", "fixedAI" (Ravoline AI's generated set) or a cloud set's "fixed…". */
export type FixedKind = `fixed${string}`;
/** A fixed set, SNIPER's targets, the Suiveuse that follows the last number, or a kind a feature brings. */
export type MethodKind = FixedKind | 'sniperAI' | 'suiveuse' | keyof FeatureMethodKinds;

/** Kinds "fixed13", "fixed18", and any other kind of a fixed set (they all begin with "fixed"). */
export function isFixedKind(kind: string): kind is FixedKind {
  return kind.startsWith('fixed');
}

/** A kind a feature folder brings: its engine stakes it and keeps its numbers in the method's `fixedNumbers`. */
export function isFeatureKind(kind: MethodKind): boolean {
  return !isFixedKind(kind) && kind !== 'sniperAI' && kind !== 'suiveuse';
}
