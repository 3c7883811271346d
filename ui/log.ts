// The page's one logger. Lines keep their bracketed module tag ("[SESSION] …").
// Tests silence it with setLogSink(null) or capture it with their own sink. `debug` lines (the per-method
// and per-spin detail) are off unless switched on with setDebugLogging, so a player's window stays quiet;
// they are handed in as a function that writes the line, so that a spin builds none of their texts meanwhile.

type Level = 'log' | 'warn' | 'error';
type Sink = (level: Level, args: unknown[]) => void;

const consoleSink: Sink = (level, args) => console[level](...args);
let sink: Sink | null = consoleSink;
let debugOn = false;

export function setLogSink(next: Sink | null): void {
  sink = next;
}

export function resetLogSink(): void {
  sink = consoleSink;
}

export function setDebugLogging(on: boolean): void {
  debugOn = on;
}

export const log = {
  debug: (line: () => string) => {
    if (debugOn) sink?.('log', [line()]);
  },
  info: (...args: unknown[]) => sink?.('log', args),
  warn: (...args: unknown[]) => sink?.('warn', args),
  error: (...args: unknown[]) => sink?.('error', args),
};
