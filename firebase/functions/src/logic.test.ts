import { describe, expect, it } from 'vitest';
import { Refusal, acceptSpinRecord, isFreshReferralRecord, planWithdrawal, pnlEntriesFromSummary } from './logic';

function refusalOf(call: () => unknown): { code: string; message: string } | null {
  try {
    call();
    return null;
  } catch (error) {
    expect(error).toBeInstanceOf(Refusal);
    const { code, message } = error as Refusal;
    return { code, message };
  }
}

describe('acceptSpinRecord', () => {
  it.each([undefined, null, ''])('refuses a caller who is not signed in (%j)', (uid) => {
    expect(refusalOf(() => acceptSpinRecord(uid, { spinNumber: 17, active: true }))).toEqual({
      code: 'unauthenticated',
      message: 'Connexion requise pour enregistrer un spin',
    });
  });

  it.each([
    ['below the wheel', { spinNumber: -1 }],
    ['above the wheel', { spinNumber: 37 }],
    ['fractional', { spinNumber: 1.5 }],
    ['text', { spinNumber: '17' }],
    ['not a number', { spinNumber: Number.NaN }],
    ['missing', { active: true }],
    ['no payload', null],
  ])('refuses a spin number that is %s', (_, data) => {
    expect(refusalOf(() => acceptSpinRecord('u1', data))?.code).toBe('invalid-argument');
  });

  it.each([
    [{ spinNumber: 0, active: true }, { spinNumber: 0, active: true }],
    [{ spinNumber: 36, active: false }, { spinNumber: 36, active: false }],
    [{ spinNumber: 17 }, { spinNumber: 17, active: true }],
    [{ spinNumber: 5, active: 'no', extra: 'dropped' }, { spinNumber: 5, active: true }],
  ])('keeps only the record fields of %j', (data, expected) => {
    expect(acceptSpinRecord('u1', data)).toEqual(expected);
  });
});

describe('pnlEntriesFromSummary', () => {
  it('turns every entry of the batch into one list document', () => {
    const summary = {
      recentEntries: [
        { value: 3.6, ts: 1000 },
        { value: -1.2, ts: 2000 },
      ],
      lastBatchTotal: 2.4,
      lastBatchCount: 2,
    };
    expect(pnlEntriesFromSummary(summary)).toEqual([
      { id: '1000_360', fields: { ts: 1000, value: 3.6, bets: 1, wins: 1 } },
      { id: '2000_-120', fields: { ts: 2000, value: -1.2, bets: 1, wins: 0 } },
    ]);
  });

  it('gives the same entry the same id, so a repeated delivery adds nothing', () => {
    const entry = { value: -0.5, ts: 42 };
    const first = pnlEntriesFromSummary({ recentEntries: [entry] });
    const again = pnlEntriesFromSummary({ recentEntries: [{ ...entry }, { value: -0.6, ts: 42 }] });
    expect(again[0].id).toBe(first[0].id);
    expect(again[1].id).not.toBe(first[0].id);
  });

  it('skips malformed entries and summaries without a batch', () => {
    expect(pnlEntriesFromSummary(undefined)).toEqual([]);
    expect(pnlEntriesFromSummary({ lastBatchCount: 0 })).toEqual([]);
    expect(
      pnlEntriesFromSummary({
        recentEntries: [null, { value: '2', ts: 1 }, { value: 2 }, { value: Infinity, ts: 1 }, { value: 2, ts: 9 }],
      }).map((w) => w.id),
    ).toEqual(['9_200']);
  });
});

describe('planWithdrawal', () => {
  const now = 1_700_000_000_000;
  const record = (fields: Record<string, unknown>) => ({ code: 'QVABC123', withdrawals: [], ...fields });

  it.each([
    ['nothing available', { earnings: 0 }],
    ['a cent under the minimum', { earnings: 49.99 }],
    ['no earnings field', {}],
    ['earnings that are not a number', { earnings: '80' }],
  ])('refuses %s', (_case, fields) => {
    expect(refusalOf(() => planWithdrawal('u1', record(fields), now))).toEqual({
      code: 'failed-precondition',
      message: 'Le retrait est possible à partir de 50€ disponibles',
    });
  });

  it('refuses a caller without an account and an account without a referral record', () => {
    expect(refusalOf(() => planWithdrawal(null, record({ earnings: 80 }), now))?.code).toBe('unauthenticated');
    expect(refusalOf(() => planWithdrawal('u1', null, now))?.code).toBe('not-found');
  });

  it('moves exactly 50 € to pending and appends the request', () => {
    const earlier = { amount: 60, status: 'paid', requestedAt: new Date(1), id: 'W1' };
    const plan = planWithdrawal('u1', record({ earnings: 50, pendingEarnings: 0, withdrawals: [earlier] }), now);
    const request = { amount: 50, status: 'pending', requestedAt: new Date(now), id: `W${now}` };
    expect(plan).toEqual({ update: { earnings: 0, pendingEarnings: 50, withdrawals: [earlier, request] }, request });
  });

  it('adds to a request still pending instead of losing it, in whole cents', () => {
    const plan = planWithdrawal('u1', record({ earnings: 50.1, pendingEarnings: 60.2 }), now);
    expect(plan.update.pendingEarnings).toBe(110.3);
    expect(plan.request.amount).toBe(50.1);
  });
});

describe('isFreshReferralRecord', () => {
  const fresh = {
    code: 'QV4K9Z0A',
    clicks: 0,
    signups: 0,
    earnings: 0,
    pendingEarnings: 0,
    paidEarnings: 0,
    referrals: [],
    withdrawals: [],
    createdAt: new Date(5),
  };

  it('accepts the record the page creates', () => {
    expect(isFreshReferralRecord(fresh)).toBe(true);
  });

  it.each([
    ['earnings raised', { earnings: 100 }],
    ['pending earnings set', { pendingEarnings: 1 }],
    ['paid earnings set', { paidEarnings: 1 }],
    ['clicks set', { clicks: 3 }],
    ['a referral', { referrals: [{ name: 'Bob', subscribed: true }] }],
    ['a withdrawal', { withdrawals: [{ amount: 50, status: 'paid' }] }],
    ['earnings as text', { earnings: '0' }],
    ['an extra field', { bonus: 10 }],
    ['a code of another shape', { code: 'QVabc123' }],
    ['no creation time', { createdAt: 5 }],
  ])('refuses a record with %s', (_case, change) => {
    expect(isFreshReferralRecord({ ...fresh, ...change })).toBe(false);
  });
});
