// The log lines a test wrote, caught for the test's assertions (debug lines included when asked).

import { afterEach, beforeEach } from 'vitest';
import { resetLogSink, setDebugLogging, setLogSink } from '../../log';

/** Catches every line from each test's start; `logged(start)` answers the lines that begin with `start`. */
export function captureLog({ debug = false } = {}) {
  let lines: string[] = [];
  beforeEach(() => {
    lines = [];
    setLogSink((_level, args) => lines.push(args.map(String).join(' ')));
    setDebugLogging(debug);
  });
  afterEach(() => {
    setDebugLogging(false);
    resetLogSink();
  });
  return {
    lines: () => lines,
    logged: (start: string) => lines.filter((line) => line.startsWith(start)),
  };
}
