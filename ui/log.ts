// The page's one logger. Lines keep their bracketed module tag ("[SESSION] …").
// Tests silence it with setLogSink(null) or capture it with their own sink.

type Level = 'log' | 'warn' | 'error';
type Sink = (level: Level, args: unknown[]) => void;

const consoleSink: Sink = (level, args) => console[level](...args);
let sink: Sink | null = consoleSink;

export function setLogSink(next: Sink | null): void {
  sink = next;
}

export function resetLogSink(): void {
  sink = consoleSink;
}

export const log = {
  info: (...args: unknown[]) => sink?.('log', args),
  warn: (...args: unknown[]) => sink?.('warn', args),
  error: (...args: unknown[]) => sink?.('error', args),
};
