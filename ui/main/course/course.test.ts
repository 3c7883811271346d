import { get } from 'svelte/store';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { signedOutReport } from '../../gameReport';
import { setLogSink } from '../../log';
import { FakeAuth, FakeClock, FakeCloud, MemoryStorage } from '../testing/fakes';
import { quietGame } from '../testing/screen';
import { buildMainScreen } from '../wiring';
import { type CourseView, MAX_POINTS, addSpin, courseFromRecord, newCourse } from './course';
import { gameReport } from './report';

beforeAll(() => setLogSink(null));
afterEach(() => signedOutReport.set(null));

/** The page's main screen over fakes, a new game of 1,000 € at 1 € with "Douzaine Or" (1 to 12) alone. */
async function playing(storage = new MemoryStorage(), over = {}) {
  const clock = new FakeClock();
  const auth = new FakeAuth({ uid: 'player-1' });
  const { session, actions } = buildMainScreen({ storage, clock, cloud: new FakeCloud(), auth, native: null });
  const detach = session.attach();
  await clock.advance(0);
  await session.startNewGame(quietGame(over));
  session.toggleMethod(session.state.methods.findIndex((m) => m.name === 'Douzaine Or'));
  const course = () => {
    let seen: CourseView | undefined;
    session.subscribe((v) => (seen = v.engines.course as CourseView))();
    return seen!;
  };
  const play = async (...numbers: number[]) => {
    for (const n of numbers) await session.onNumber(n);
    await clock.advance(0);
  };
  return { session, actions, clock, auth, course, play, detach };
}

// 12 numbers at 1 €, paid 36 for 1: 20 and 20 lose at x1 and x2 (the progression stops at x3 on 12 numbers),
// 5 wins at x3 (+72), 7 at x1 (+24), 30 loses at x1.
const GAME = [20, 20, 5, 7, 30];
const GAME_FIGURES = {
  numbers: 5,
  played: 5,
  staked: 96,
  won: 144,
  result: 48,
  start: 1000,
  end: 1048,
  largestFall: 36,
  bestRun: { length: 2, amount: 96 },
  worstRun: { length: 2, amount: -36 },
  curve: [1000, 988, 964, 1036, 1060, 1048],
};

describe("the game's course", () => {
  it('a new game sums up the game that ended: spins, staked, won, result, largest fall, best and worst run', async () => {
    const { session, course, play } = await playing();
    await play(...GAME);
    expect(session.state.capitalCurrent).toBe(1048);
    expect(course().curve).toEqual(GAME_FIGURES.curve);
    expect(course().ended).toBeNull();

    await session.startNewGame(quietGame());
    expect(course().ended).toEqual({ reason: 'new-game', ...GAME_FIGURES });
    expect(course().curve).toEqual([1000]);
    expect(gameReport(course().ended!).rows.map((r) => `${r.label}: ${r.value}`)).toEqual([
      'Spins: 5',
      'Misé: 96,00 €',
      'Gagné: 144,00 €',
      'Résultat: +48,00 €',
      'Capital: 1000,00 → 1048,00 €',
      'Plus forte baisse: -36,00 €',
      'Meilleure série: 2 gains de suite (+96,00 €)',
      'Pire série: 2 pertes de suite (-36,00 €)',
    ]);
  });

  it('counts the spins seen while paused but stakes and runs only on the staked ones', async () => {
    const { session, course, play } = await playing();
    await play(20);
    session.togglePause();
    await play(5, 5);
    session.togglePause();
    await play(20);
    const summary = course().current();
    expect(summary).toMatchObject({ numbers: 4, played: 2, staked: 36, result: -36, worstRun: { length: 2, amount: -36 } });
    expect(gameReport(summary).rows[0].value).toBe('4 (2 misés)');
  });

  it('a stop ends the game with its summary, once: the new game after it gives no second one', async () => {
    const { session, actions, course, play } = await playing(undefined, { stopGain: 30 });
    await play(20, 20, 5);
    expect(session.state.paused).toBe(true);
    expect(course().ended).toMatchObject({ reason: 'stop-gain', result: 36, numbers: 3 });
    actions.dismissSummary!();
    expect(course().ended).toBeNull();
    await session.startNewGame(quietGame());
    expect(course().ended).toBeNull();
  });

  it('the full undo takes the last spin out of the course, the removal of a number leaves the money and the course', async () => {
    const { session, actions, course, play } = await playing();
    await play(20, 20);
    expect(course().curve).toEqual([1000, 988, 964]);
    actions.undoSpin!();
    expect(course().curve).toEqual([1000, 988]);
    expect(course().current()).toMatchObject({ numbers: 1, staked: 12, worstRun: { length: 1, amount: -12 } });
    await play(20);
    session.undoLastSpin();
    expect(course().curve).toEqual([1000, 988, 964]);
    expect(course().current()).toMatchObject({ staked: 36 });
  });

  it('a new game with nothing played, or nothing staked, sums up nothing', async () => {
    const { session, course, play } = await playing();
    await session.startNewGame(quietGame());
    expect(course().ended).toBeNull();
    session.togglePause();
    await play(4, 19);
    await session.startNewGame(quietGame());
    expect(course().ended).toBeNull();
  });

  it('a restart keeps the whole course', async () => {
    const storage = new MemoryStorage();
    const first = await playing(storage);
    await first.play(...GAME);
    first.detach();
    const again = await (async () => {
      const clock = new FakeClock();
      const { session } = buildMainScreen({ storage, clock, cloud: new FakeCloud(), auth: new FakeAuth({ uid: 'player-1' }), native: null });
      session.attach();
      await clock.advance(0);
      let seen: CourseView | undefined;
      session.subscribe((v) => (seen = v.engines.course as CourseView))();
      return seen!;
    })();
    expect(again.current()).toEqual({ reason: 'new-game', ...GAME_FIGURES });
  });

  it("signing out hands the game's summary to the frame", async () => {
    const { auth, play } = await playing();
    await play(...GAME);
    expect(get(signedOutReport)).toBeNull();
    auth.signIn(null);
    expect(get(signedOutReport)).toMatchObject({ title: 'Déconnexion : bilan de la partie', curve: GAME_FIGURES.curve });
  });
});

describe('the curve of a long game', () => {
  it('stays within its size, keeps the start and the newest capital, and thins out evenly', () => {
    const course = newCourse(100, 'x');
    for (let spin = 1; spin <= 5000; spin++) addSpin(course, 1, spin % 3 === 0 ? 3 : 0, 100 + spin);
    expect(course.points.length).toBeLessThanOrEqual(MAX_POINTS);
    expect(course.points.length).toBeGreaterThan(MAX_POINTS / 2);
    expect(course.points[0]).toBe(100);
    expect(course.capital).toBe(5100);
    expect(course.played).toBe(5000);
    // Every point after the start stands for `step` spins.
    expect(course.points[1]).toBe(100 + course.step);
  });

  it('reads back only a sound saved course', () => {
    const course = newCourse(100, 'x');
    addSpin(course, 1, 0, 99);
    expect(courseFromRecord(JSON.parse(JSON.stringify(course)))).toEqual(course);
    for (const damaged of [null, 'x', { ...course, points: [] }, { ...course, staked: 'a' }, { ...course, run: null }]) {
      expect(courseFromRecord(damaged)).toBeNull();
    }
  });
});
