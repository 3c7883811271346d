// How the settings screen writes amounts and times: euros with a decimal comma, French dates.
import { formatMoney, formatSigned } from '../money';

/** "60,00€" (a minus for negative amounts only). */
export const euros = (amount: number) => `${formatMoney(amount)}€`;

/** "+31,00€" / "-4,50€": a plus when not negative. */
export const signedEuros = (amount: number) => `${formatSigned(amount)}€`;

/** Whole euros: "45". */
export const wholeEuros = (amount: number) => String(Math.round(amount));

const twoDigits = (n: number) => String(n).padStart(2, '0');

/** "05/03/2025" (local date). */
export function frenchDate(date: Date): string {
  return `${twoDigits(date.getDate())}/${twoDigits(date.getMonth() + 1)}/${date.getFullYear()}`;
}

/** "09:07" (local time). */
export function clockTime(date: Date): string {
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

/** A stored time as a Date: a Date, a cloud timestamp (`toDate()`) or milliseconds; else null. */
export function dateOf(value: unknown): Date | null {
  if (value instanceof Date) return value;
  if (typeof value === 'number' && Number.isFinite(value)) return new Date(value);
  const toDate = (value as { toDate?: unknown } | null | undefined)?.toDate;
  return typeof toDate === 'function' ? (toDate.call(value) as Date) : null;
}
