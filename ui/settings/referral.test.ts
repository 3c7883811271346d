import { describe, expect, it } from 'vitest';
import {
  LINK_UNAVAILABLE,
  canWithdraw,
  generateReferralCode,
  referralDelivery,
  referralLink,
  withdrawalButton,
  withdrawalStatusLabel,
} from './referral';

describe('generateReferralCode', () => {
  it.each([0.123456789, 0.5, 0.999999, 0, Math.random()])('is "QV" and six upper-case base-36 digits for %d', (value) => {
    expect(generateReferralCode(() => value)).toMatch(/^QV[0-9A-Z]{6}$/);
  });

  it('takes the first six digits after the point, filling a short number with zeros', () => {
    const value = 0.71234;
    expect(generateReferralCode(() => value)).toBe(`QV${value.toString(36).slice(2, 8).toUpperCase()}`);
    expect(generateReferralCode(() => 0.5)).toBe('QVI00000'); // 0.5 is "0.i" in base 36
  });
});

describe('referralDelivery', () => {
  const now = new Date(1_700_000_000_000);
  let n = 0;
  const makeCode = () => `QVCODE${++n}`;

  it('creates a record with zero figures when the account has none', () => {
    const { figures, create } = referralDelivery({ exists: false, data: null }, makeCode, now);
    expect(create).toEqual({
      code: figures.code,
      clicks: 0,
      signups: 0,
      earnings: 0,
      pendingEarnings: 0,
      paidEarnings: 0,
      referrals: [],
      withdrawals: [],
      createdAt: now,
    });
    expect(figures.earnings).toBe(0);
  });

  it('shows a fresh code at every delivery of a record without one, and stores none', () => {
    const data = { clicks: 4, earnings: 12.5 };
    const first = referralDelivery({ exists: true, data }, makeCode, now);
    const second = referralDelivery({ exists: true, data }, makeCode, now);
    expect(first.create).toBeNull();
    expect(second.create).toBeNull();
    expect(first.figures.code).not.toBe(second.figures.code);
    expect(first.figures).toMatchObject({ clicks: 4, signups: 0, earnings: 12.5, pendingEarnings: 0, referrals: [] });
  });

  it('reads the referrals and withdrawals with their times', () => {
    const { figures } = referralDelivery(
      {
        exists: true,
        data: {
          code: 'QVAAAAAA',
          referrals: [{ name: 'Bob', date: { toDate: () => new Date(5) }, subscribed: true }, {}],
          withdrawals: [{ amount: 50, status: 'paid', requestedAt: new Date(9), id: 'W9' }],
        },
      },
      makeCode,
      now,
    );
    expect(figures.code).toBe('QVAAAAAA');
    expect(figures.referrals).toEqual([
      { name: 'Bob', date: new Date(5), subscribed: true },
      { name: '', date: null, subscribed: false },
    ]);
    expect(figures.withdrawals).toEqual([{ amount: 50, status: 'paid', requestedAt: new Date(9), id: 'W9' }]);
  });
});

describe('the referral tab texts', () => {
  it('links to the site, or says that there is none', () => {
    expect(referralLink('https://ravoline.example', 'QV123456')).toBe('https://ravoline.example/ref/QV123456');
    expect(referralLink('', 'QV123456')).toBe(LINK_UNAVAILABLE);
  });

  it.each([
    [49.99, false, 'Retirer 49,99€', true, false],
    [50, false, 'Retirer 50,00€', false, true],
    [80, true, 'Traitement...', false, false],
  ])('earnings of %d (running %s): "%s", minimum shown %s, enabled %s', (earnings, running, text, minimum, enabled) => {
    expect(withdrawalButton(earnings, running)).toEqual({ text, belowMinimum: minimum });
    expect(canWithdraw(earnings, running)).toBe(enabled);
  });

  it.each([
    ['pending', 'En cours'],
    ['paid', 'Payé'],
    ['refusé', 'refusé'],
  ])('shows the status %s as "%s"', (status, label) => {
    expect(withdrawalStatusLabel(status)).toBe(label);
  });
});
