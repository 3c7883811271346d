import { describe, expect, it } from 'vitest';
import { chipKey, readRecord, writeRecord } from './calibrationRecord';
import { chipLabel } from './calibration/labels';
import { CHIP_VALUES } from './money';

const empty = { chips: {}, numbers: {}, doubler: null, clickDelay: 0.2 };

describe('readRecord', () => {
  it.each([
    ['nothing stored', null, empty],
    ['text that is not JSON', '{"chips": {"1": {"x": 1', empty],
    ['JSON that is not an object', '[1, 2]', empty],
    ['JSON null', 'null', empty],
    ['an empty object', '{}', empty],
    ['a delay of 0', '{"clickDelay": 0}', empty],
    ['a delay of null', '{"clickDelay": null}', empty],
    ['a delay out of the field bounds', '{"clickDelay": 5}', { ...empty, clickDelay: 5 }],
    [
      'a full record',
      '{"chips":{"0.1":{"x":1,"y":2}},"numbers":{"0":{"x":3,"y":4}},"doubler":{"x":5,"y":6},"clickDelay":0.35}',
      { chips: { '0.1': { x: 1, y: 2 } }, numbers: { '0': { x: 3, y: 4 } }, doubler: { x: 5, y: 6 }, clickDelay: 0.35 },
    ],
  ])('%s', (_case, text, expected) => {
    expect(readRecord(text)).toEqual(expected);
  });

  it('reads back what it writes, fields in order', () => {
    const record = { chips: { '25': { x: -3, y: 9 } }, numbers: {}, doubler: null, clickDelay: null };
    const text = writeRecord(record);
    expect(text).toBe('{"chips":{"25":{"x":-3,"y":9}},"numbers":{},"doubler":null,"clickDelay":null}');
    expect(readRecord(text)).toEqual({ ...record, clickDelay: 0.2 });
  });
});

describe('chips', () => {
  it('are keyed by their shortest decimal text and labelled with a decimal comma', () => {
    expect(CHIP_VALUES.map(chipKey)).toEqual(['0.1', '0.2', '0.5', '1', '2', '5', '25', '100']);
    expect(CHIP_VALUES.map(chipLabel)).toEqual(['0,10€', '0,20€', '0,50€', '1€', '2€', '5€', '25€', '100€']);
  });
});
