// The stake plan with an engine that stakes a method itself, and the registration of the engines by step.
import { beforeAll, describe, expect, it } from 'vitest';
import { setLogSink } from '../../log';
import { createSession } from '../session/session';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { coreSteps } from './coreEngines';
import { type SpinEngine, type StakeOutcome, enginesOf } from './engine';
import { chipsPerNumber, planStake } from './stake';

beforeAll(() => setLogSink(null));

/** Stakes "Douzaine Or" itself: three chips on 5 and one on 30, whatever the stake level. */
function ownStaker() {
  const settled: StakeOutcome[] = [];
  const engine: SpinEngine = {
    name: 'own-staker',
    stake: {
      owns: (method) => method.name === 'Douzaine Or',
      bets: () => [
        { n: 5, chips: 3 },
        { n: 30, chips: 1 },
      ],
      settle: (_method, outcome) => settled.push(outcome),
    },
  };
  return { engine, settled };
}

async function open(alongside: SpinEngine[]) {
  const clock = new FakeClock();
  const session = createSession({ storage: new MemoryStorage(), clock, cloud: new FakeCloud(), auth: new FakeAuth(), steps: coreSteps(), alongside });
  session.attach();
  await clock.advance(0);
  await session.startNewGame({ capital: 100, stopGain: 1000, stopLoss: -1000, chipIndex: 3, keepHistory: false, playZero: false, playRepetition: false, limits: { totalStakeLimit: 1000 } });
  const enable = (name: string) => session.toggleMethod(session.state.methods.findIndex((m) => m.name === name));
  const shown = () => {
    let plan = null as unknown as Parameters<typeof chipsPerNumber>[0];
    session.subscribe((view) => (plan = view.stake))();
    return plan;
  };
  return { session, enable, shown, s: session.state };
}

describe('a method an engine stakes itself', () => {
  it('stakes the engine\'s chips beside the progression\'s, is paid on them, settled by the engine, and holds the level', async () => {
    const { engine, settled } = ownStaker();
    const { session, enable, shown, s } = await open([engine]);
    enable('Douzaine Or');
    enable('Suiveuse');
    await session.onNumber(17);
    // The Suiveuse follows 17 at one chip a number; Douzaine Or has its own four chips.
    const plan = shown();
    expect(plan.contributions.map((c) => [c.method.name, c.source, c.progression])).toEqual([
      ['Suiveuse', null, true],
      ['Douzaine Or', 'own-staker', false],
    ]);
    expect(planStake(plan, s)).toBe(14 + 4);
    expect(chipsPerNumber(plan)[5]).toBe(3);

    const capital = s.capitalCurrent;
    await session.onNumber(5);
    // 5 is not around 17: the Suiveuse loses 14; the three chips on 5 return 3 × 36.
    expect(s.capitalCurrent).toBe(capital - 18 + 108);
    expect(settled).toEqual([
      { n: 17, stake: 4, returned: 0, won: false },
      { n: 5, stake: 4, returned: 108, won: true },
    ]);
    await session.onNumber(9);
    expect(s.martingaleLevel).toBe(1);
    expect(settled.at(-1)).toEqual({ n: 9, stake: 4, returned: 0, won: false });
  });

  it('is staked by the progression once no engine owns it', async () => {
    const { session, enable, shown, s } = await open([]);
    enable('Douzaine Or');
    expect(planStake(shown(), s)).toBe(12);
    await session.onNumber(20);
    expect(s.martingaleLevel).toBe(2);
  });
});

describe('engines by step', () => {
  const hooked: SpinEngine = { name: 'hooked', afterSpin: () => {} };
  const plain: SpinEngine = { name: 'plain', record: () => ({}) };

  it.each([
    ['a hook without its step', {}, [hooked], /hooked has a afterSpin hook but is not listed under it/],
    ['a step without its hook', { beforeSpin: [plain] }, [], /plain is listed under beforeSpin without that hook/],
  ])('refuses %s', (_, steps, alongside, error) => {
    expect(() => enginesOf(steps, alongside)).toThrow(error);
  });

  it('lists each engine once, in the order of the steps, then those that join none', () => {
    const early: SpinEngine = { name: 'early', beforeSpin: () => {}, afterSpin: () => {} };
    const names = enginesOf({ beforeSpin: [early], afterSpin: [hooked, early] }, [plain]).map((e) => e.name);
    expect(names).toEqual(['early', 'hooked', 'plain']);
  });
});
