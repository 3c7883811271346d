// The server behaviours of Ravoline, free of any SDK so that the hosted Cloud Functions
// (index.ts) and the page's embedded LocalCloud run exactly the same rules:
//  - the callable `quintarRecordSpin` stores a spin record under the caller's own account;
//  - every flushed profit batch (users/{uid}/pnl_summary/current) is appended, entry by entry,
//    to users/{uid}/pnl_entries, the list the statistics tab reads;
//  - the callable `requestWithdrawal` moves the referral earnings to pending and appends the
//    request, in one transaction (a player never writes their own referral figures);
//  - the callable `deleteAccountData` erases everything under users/{caller uid}.

export const RECORD_SPIN_FUNCTION = 'quintarRecordSpin';

/** Path pattern of the document whose every write carries a batch of profit entries. */
export const PNL_SUMMARY_DOCUMENT = 'users/{uid}/pnl_summary/current';

/** The account owning a written document when it is a profit summary, else null. */
export function pnlSummaryOwner(path: readonly string[]): string | null {
  const [users, uid, summary, current, ...rest] = path;
  const matches = users === 'users' && !!uid && summary === 'pnl_summary' && current === 'current' && rest.length === 0;
  return matches ? uid : null;
}

export function spinsCollection(uid: string): string[] {
  return ['users', uid, 'spins'];
}

export function pnlEntriesCollection(uid: string): string[] {
  return ['users', uid, 'pnl_entries'];
}

/** A callable refused: `code` is one of the callable error codes both back ends know. */
export class Refusal extends Error {
  constructor(
    readonly code: 'unauthenticated' | 'invalid-argument' | 'not-found' | 'failed-precondition',
    message: string,
  ) {
    super(message);
    this.name = 'Refusal';
  }
}

/** The caller's uid, or a Refusal for a call made without an account. */
export function signedInCaller(callerUid: string | null | undefined, action: string): string {
  if (typeof callerUid !== 'string' || callerUid === '') {
    throw new Refusal('unauthenticated', `Connexion requise pour ${action}`);
  }
  return callerUid;
}

export interface SpinRecordFields {
  spinNumber: number;
  active: boolean;
}

/**
 * Checks a `quintarRecordSpin` call. Returns the fields to store in spinsCollection(uid)
 * (the caller adds its own `createdAt`), or throws a Refusal.
 */
export function acceptSpinRecord(callerUid: string | null | undefined, data: unknown): SpinRecordFields {
  signedInCaller(callerUid, 'enregistrer un spin');
  const fields = (typeof data === 'object' && data !== null ? data : {}) as Record<string, unknown>;
  const spinNumber = fields.spinNumber;
  if (typeof spinNumber !== 'number' || !Number.isInteger(spinNumber) || spinNumber < 0 || spinNumber > 36) {
    throw new Refusal('invalid-argument', 'spinNumber doit être un entier de 0 à 36');
  }
  const active = typeof fields.active === 'boolean' ? fields.active : true;
  return { spinNumber, active };
}

/** One document of users/{uid}/pnl_entries: one spin's net result. */
export type PnlEntryFields = {
  /** Milliseconds since the epoch, as queued by the page. */
  ts: number;
  value: number;
  /** Each entry is one staked spin; it counts as won when its net result is positive. */
  bets: number;
  wins: number;
};

export interface PnlEntryWrite {
  id: string;
  fields: PnlEntryFields;
}

/** An id the page gave an entry when it was queued (letters, digits, '-' and '_'). */
const ENTRY_ID = /^[A-Za-z0-9_-]{1,64}$/;

/**
 * The id of an entry's pnl_entries document: the one the page gave it when it was queued, so that a
 * trigger delivered twice, or an entry that two overlapping flushes both sent, still leaves one document
 * per entry while two spins of the same time and value stay two. Entries queued before ids existed are
 * identified by their time and value.
 */
export function pnlEntryId(entry: { id?: unknown; ts: number; value: number }): string {
  return typeof entry.id === 'string' && ENTRY_ID.test(entry.id) ? entry.id : `${entry.ts}_${Math.round(entry.value * 100)}`;
}

/**
 * The pnl_entries documents a written profit summary adds: its `recentEntries`, each with the id at the same
 * place in `entryIds`. Entries without a finite `ts` and `value` are skipped.
 */
export function pnlEntriesFromSummary(summary: unknown): PnlEntryWrite[] {
  const { recentEntries: entries, entryIds } = (summary ?? {}) as { recentEntries?: unknown; entryIds?: unknown };
  if (!Array.isArray(entries)) return [];
  const ids: unknown[] = Array.isArray(entryIds) ? entryIds : [];
  const writes: PnlEntryWrite[] = [];
  for (const [index, entry] of entries.entries()) {
    const id = ids[index];
    const { ts, value } = (entry ?? {}) as { ts?: unknown; value?: unknown };
    if (typeof ts !== 'number' || !Number.isFinite(ts) || typeof value !== 'number' || !Number.isFinite(value)) {
      continue;
    }
    writes.push({
      id: pnlEntryId({ id, ts, value }),
      fields: { ts, value, bets: 1, wins: value > 0 ? 1 : 0 },
    });
  }
  return writes;
}

// ---- Referral programme ------------------------------------------------------------------------

export const REQUEST_WITHDRAWAL_FUNCTION = 'requestWithdrawal';
export const DELETE_ACCOUNT_DATA_FUNCTION = 'deleteAccountData';

/** Smallest amount of available earnings that can be withdrawn, in euros. */
export const MIN_WITHDRAWAL_EUROS = 50;

/** The referral record of an account (its `AffiliateRecord`). */
export function affiliateDocument(uid: string): string[] {
  return ['users', uid, 'affiliate', 'data'];
}

/** The document under which all of an account's data lives. */
export function accountRoot(uid: string): string[] {
  return ['users', uid];
}

/** The referral record's figures: only the server writes them (the security rules say so too). */
export const REFERRAL_FIGURES = [
  'clicks',
  'signups',
  'earnings',
  'pendingEarnings',
  'paidEarnings',
  'referrals',
  'withdrawals',
] as const;

const REFERRAL_CODE_SHAPE = /^QV[0-9A-Z]{6}$/;

/**
 * The only referral record a player may write: a new one, with a code of the usual shape, a
 * creation time and every figure at zero (firestore.rules holds the same condition).
 */
export function isFreshReferralRecord(data: Record<string, unknown>): boolean {
  const allowed = new Set<string>(['code', 'createdAt', ...REFERRAL_FIGURES]);
  if (!Object.keys(data).every((key) => allowed.has(key))) return false;
  if (typeof data.code !== 'string' || !REFERRAL_CODE_SHAPE.test(data.code)) return false;
  if (!(data.createdAt instanceof Date)) return false;
  const zero = ['clicks', 'signups', 'earnings', 'pendingEarnings', 'paidEarnings'];
  const emptyList = (value: unknown) => Array.isArray(value) && value.length === 0;
  return zero.every((key) => data[key] === 0) && emptyList(data.referrals) && emptyList(data.withdrawals);
}

export interface WithdrawalRequest {
  amount: number;
  status: 'pending';
  requestedAt: Date;
  /** "W" followed by the request time in milliseconds. */
  id: string;
}

export interface WithdrawalPlan {
  /** Fields to write over the referral record. */
  update: { earnings: number; pendingEarnings: number; withdrawals: unknown[] };
  request: WithdrawalRequest;
}

const euros = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);
const cents = (value: number) => Math.round(value * 100);

/**
 * Checks a `requestWithdrawal` call against the referral record as it is inside the
 * transaction, and says what to write: every available euro moves to pending (added to an
 * earlier request still pending) and the request joins the list. Throws a Refusal otherwise.
 */
export function planWithdrawal(
  callerUid: string | null | undefined,
  record: Record<string, unknown> | null | undefined,
  now: number,
): WithdrawalPlan {
  signedInCaller(callerUid, 'demander un retrait');
  if (!record) throw new Refusal('not-found', "Aucun programme d'affiliation pour ce compte");
  const available = cents(euros(record.earnings));
  if (available < MIN_WITHDRAWAL_EUROS * 100) {
    throw new Refusal('failed-precondition', `Le retrait est possible à partir de ${MIN_WITHDRAWAL_EUROS}€ disponibles`);
  }
  const request: WithdrawalRequest = { amount: available / 100, status: 'pending', requestedAt: new Date(now), id: `W${now}` };
  const earlier = Array.isArray(record.withdrawals) ? record.withdrawals : [];
  return {
    update: {
      earnings: 0,
      pendingEarnings: (cents(euros(record.pendingEarnings)) + available) / 100,
      withdrawals: [...earlier, request],
    },
    request,
  };
}
