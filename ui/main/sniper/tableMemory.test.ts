// A table's stored dealer as it is read back: a damaged record or value leaves a new dealer's part, the rest
// is kept; a storage that refuses writes does not stop a switch. (The switch of the whole screen, A → B → A,
// is played in the spin log's tests.)
import { describe, expect, it } from 'vitest';
import { SessionLearning } from '../predictors/trackers';
import { MemoryStorage } from '../testing/fakes';
import { captureLog } from '../testing/log';
import { DealerChangeDetector } from './dealer';
import { ChangeDetector } from './models/changeDetector';
import { MEMORY_KEY } from './memory';
import { SniperState } from './state';
import { DEALER_KEY, LIVE_TABLE_KEY, openTableMemory } from './tableMemory';

captureLog();

function parts() {
  return { sniper: new SniperState(), detector: new DealerChangeDetector(), learning: new SessionLearning(), cusum: new ChangeDetector() };
}

const cusum = { upper: 3.5, lower: 0, target: -1.25, count: 30, lastAlarm: 0 };
const sound = { profile: 'partie-b', baseline: { signature: 7, variance: 12.5 }, lastChangeTour: 40, throwDistances: [3, 18, 0], cusum };

describe("a table's stored dealer", () => {
  it.each([
    ['a sound record', JSON.stringify(sound), sound],
    ['no record', null, { profile: 'nouveau', baseline: null, lastChangeTour: 0, throwDistances: [], cusum: new ChangeDetector() }],
    ['a record that is not JSON', '{"profile":', { profile: 'nouveau', baseline: null, lastChangeTour: 0, throwDistances: [], cusum: new ChangeDetector() }],
    [
      'values out of shape',
      JSON.stringify({ profile: '', baseline: { signature: 'x', variance: 1 }, lastChangeTour: -3, throwDistances: [3, 40, -1, 2.5, 'a', 5], cusum: { ...cusum, count: null } }),
      { profile: 'nouveau', baseline: null, lastChangeTour: 0, throwDistances: [3, 5], cusum: new ChangeDetector() },
    ],
  ])('%s', (_, stored, expected) => {
    const storage = new MemoryStorage();
    if (stored !== null) storage.setItem(`${DEALER_KEY}:b`, stored);
    const p = parts();
    // What the default table leaves behind must not show through.
    p.detector.baseline = { signature: 1, variance: 1 };
    p.learning.signatureDistances = [9, 9];
    p.cusum.add(4);
    openTableMemory(storage, p, () => 'nouveau').use('b');
    expect({
      profile: p.sniper.currentDealerKey,
      baseline: p.detector.baseline,
      lastChangeTour: p.detector.lastChangeTour,
      throwDistances: p.learning.signatureDistances,
      cusum: { ...p.cusum },
    }).toEqual({ ...expected, cusum: { ...expected.cusum } });
  });

  it('switches even when the storage refuses every write', () => {
    const storage = new MemoryStorage();
    storage.setItem(`${MEMORY_KEY}:b`, JSON.stringify({ modeWeights: { repeat: 2.1 } }));
    storage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    const p = parts();
    p.sniper.modeWeights.sector = 2.5;
    const memory = openTableMemory(storage, p, () => 'nouveau');
    memory.use('b');
    expect(memory.table).toBe('b');
    expect(p.sniper.modeWeights).toMatchObject({ repeat: 2.1, sector: 1.3 });
    expect(storage.getItem(LIVE_TABLE_KEY)).toBeNull();
  });
});
