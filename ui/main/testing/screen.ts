// The page's whole main screen (every engine, as wiring.ts builds it) on the stand-ins, for tests that play
// games through its session and actions.

import type { NewGameOptions } from '../game/session';
import { type ScreenViews, buildMainScreen } from '../wiring';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from './fakes';
import { seededRandom } from './random';

export const quietGame = (over: Partial<NewGameOptions> = {}): NewGameOptions => ({
  capital: 1000,
  stopGain: 1e6,
  stopLoss: -1e6,
  chipIndex: 3, // 1 €
  keepHistory: false,
  playZero: false,
  playRepetition: false,
  ...over,
});

/** The screen as a player opens it, except that SNIPER's automatic mode (on by default, it stakes from the third
 *  number) is off unless asked for, so that a test plays only the methods it enables. */
export async function openScreen({ storage = new MemoryStorage(), clock = new FakeClock(), seed = 7, sniperAutomatic = false } = {}) {
  const screen = buildMainScreen({
    storage,
    clock,
    cloud: new FakeCloud(),
    auth: new FakeAuth(null),
    native: null,
    random: seededRandom(seed),
  });
  const { session, actions } = screen;
  actions.sniper!.setAutomatic(sniperAutomatic);
  const detach = session.attach();
  await clock.advance(0);
  const method = (name: string) => session.state.methods.find((m) => m.name === name)!;
  const enable = (name: string) => session.toggleMethodOf(method(name));
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
    await clock.advance(0);
  };
  const view = <K extends keyof ScreenViews>(engine: K): ScreenViews[K] => {
    let seen: ScreenViews[K] | undefined;
    session.subscribe((v) => (seen = v.engines[engine]))();
    if (!seen) throw new Error(`no view of ${engine}`);
    return seen;
  };
  return { ...screen, session, actions, storage, clock, detach, method, enable, play, view, s: session.state };
}
