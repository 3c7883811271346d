// The referral tab's rules: the referral code, what each delivery of the referral record shows
// (and the zero record the page creates when there is none), the link, the withdrawal button
// and the labels of the lists. The figures themselves are written only by the server functions.
import { MIN_WITHDRAWAL_EUROS, type WithdrawalRequest } from '../../firebase/functions/src/logic';
import type { DocSnapshot, DocumentData } from '../cloud/service';
import { dateOf, euros } from './format';

export { MIN_WITHDRAWAL_EUROS };

export const LINK_LOADING = 'Chargement...';
export const LINK_UNAVAILABLE = 'Lien pas encore disponible';
/** Referrals listed under "Mes filleuls" (the heading counts them all). */
export const LISTED_REFERRALS = 10;

export interface Referral {
  name: string;
  date: Date | null;
  subscribed: boolean;
}

/** A withdrawal request as read back (the stored shape is `WithdrawalRequest`). */
export interface Withdrawal {
  amount: number;
  status: string;
  requestedAt: Date | null;
  id: string;
}

export interface ReferralFigures {
  code: string;
  clicks: number;
  signups: number;
  earnings: number;
  pendingEarnings: number;
  paidEarnings: number;
  referrals: Referral[];
  withdrawals: Withdrawal[];
}

export interface ReferralView extends ReferralFigures {
  link: string;
}

export function emptyReferral(): ReferralView {
  return {
    code: '',
    link: LINK_LOADING,
    clicks: 0,
    signups: 0,
    earnings: 0,
    pendingEarnings: 0,
    paidEarnings: 0,
    referrals: [],
    withdrawals: [],
  };
}

/** "QV" and six upper-case base-36 digits of a random number. */
export function generateReferralCode(random: () => number = Math.random): string {
  const digits = random().toString(36).split('.')[1] ?? '';
  return `QV${digits.slice(0, 6).padEnd(6, '0').toUpperCase()}`;
}

/** The address to share, or the notice that the build has no web site. */
export function referralLink(siteUrl: string, code: string): string {
  return siteUrl ? `${siteUrl}/ref/${code}` : LINK_UNAVAILABLE;
}

/** The referral record `users/{uid}/affiliate/data` as stored. */
export interface AffiliateRecord {
  code: string;
  clicks: number;
  signups: number;
  earnings: number;
  pendingEarnings: number;
  paidEarnings: number;
  referrals: Array<{ name: string; date: Date; subscribed: boolean }>;
  withdrawals: WithdrawalRequest[];
  createdAt: Date;
}

/** The record the page writes when the account has none: every figure at zero. */
export function newReferralRecord(code: string, now: Date): AffiliateRecord {
  return {
    code,
    clicks: 0,
    signups: 0,
    earnings: 0,
    pendingEarnings: 0,
    paidEarnings: 0,
    referrals: [],
    withdrawals: [],
    createdAt: now,
  };
}

const amount = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const list = (value: unknown): Record<string, unknown>[] =>
  Array.isArray(value) ? value.map((item) => (item && typeof item === 'object' ? item : {}) as Record<string, unknown>) : [];

function figuresOf(data: DocumentData, code: string): ReferralFigures {
  return {
    code,
    clicks: amount(data.clicks),
    signups: amount(data.signups),
    earnings: amount(data.earnings),
    pendingEarnings: amount(data.pendingEarnings),
    paidEarnings: amount(data.paidEarnings),
    referrals: list(data.referrals).map((r) => ({
      name: typeof r.name === 'string' ? r.name : '',
      date: dateOf(r.date),
      subscribed: r.subscribed === true,
    })),
    withdrawals: list(data.withdrawals).map((w) => ({
      amount: amount(w.amount),
      status: typeof w.status === 'string' ? w.status : '',
      requestedAt: dateOf(w.requestedAt),
      id: typeof w.id === 'string' ? w.id : '',
    })),
  };
}

/**
 * One delivery of the referral listener: the figures to show and, when the account has no
 * record yet, the record to create. A record without a code shows a fresh one that is not stored.
 */
export function referralDelivery(
  snapshot: Pick<DocSnapshot, 'exists' | 'data'>,
  makeCode: () => string,
  now: Date,
): { figures: ReferralFigures; create: AffiliateRecord | null } {
  if (snapshot.exists && snapshot.data) {
    const code = typeof snapshot.data.code === 'string' && snapshot.data.code ? snapshot.data.code : makeCode();
    return { figures: figuresOf(snapshot.data, code), create: null };
  }
  const create = newReferralRecord(makeCode(), now);
  return { figures: figuresOf({ ...create }, create.code), create };
}

export const canWithdraw = (earnings: number, running: boolean) => earnings >= MIN_WITHDRAWAL_EUROS && !running;

/** The withdrawal button's text and whether it shows the minimum beside it. */
export function withdrawalButton(earnings: number, running: boolean): { text: string; belowMinimum: boolean } {
  return {
    text: running ? 'Traitement...' : `Retirer ${euros(earnings)}`,
    belowMinimum: earnings < MIN_WITHDRAWAL_EUROS,
  };
}

export function withdrawalStatusLabel(status: string): string {
  if (status === 'pending') return 'En cours';
  if (status === 'paid') return 'Payé';
  return status;
}

export const referralName = (referral: Referral) => referral.name || 'Utilisateur';
export const referralInitial = (referral: Referral) => referral.name.charAt(0).toUpperCase() || '?';
