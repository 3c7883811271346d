import { describe, expect, it } from 'vitest';
import { Refusal, acceptSpinRecord, pnlEntriesFromSummary } from './logic';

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
