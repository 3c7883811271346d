// The only place that talks to the native shell's message handler.
// invoke() resolves with the command's JSON answer or rejects with its error text (a string);
// listen() receives the shell's named events. Each call goes to the shell as one JSON text,
// {"command": name, "args": {...}}, which the native side parses.

type Reply = { ok: true; value: unknown } | { ok: false; error: string };

interface NativeHandler {
  postMessage(message: string): Promise<string>;
}

type Listener = (payload: unknown) => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ravoline?: NativeHandler } };
    __ravolineEmit?: (name: string, payload: unknown) => void;
    __ravolineBridge?: { invoke: typeof invoke; listen: typeof listen };
  }
}

const listeners = new Map<string, Set<Listener>>();

function nativeHandler(): NativeHandler | undefined {
  return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.ravoline;
}

export function bridgeAvailable(): boolean {
  return nativeHandler() !== undefined;
}

function errorText(e: unknown): string {
  return String(e instanceof Error ? e.message : e);
}

// The call's JSON text, written an argument at a time: a value that JSON cannot hold (a BigInt, a
// cycle, nesting deeper than the page's stack) rejects the call naming its argument, in the
// dispatcher's own form, instead of failing somewhere between the page and the shell.
function callText(name: string, args: Record<string, unknown>): string {
  const members: string[] = [];
  for (const [key, value] of Object.entries(args ?? {})) {
    let text: string | undefined;
    try {
      text = JSON.stringify(value);
    } catch (e) {
      throw `invalid args \`${key}\` for command \`${name}\`: ${errorText(e)}`;
    }
    if (text !== undefined) members.push(`${JSON.stringify(key)}:${text}`); // undefined leaves the key out
  }
  return `{"command":${JSON.stringify(String(name))},"args":{${members.join(',')}}}`;
}

export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = nativeHandler();
  if (!handler) throw 'bridge unavailable';
  const text = callText(name, args);
  let reply: Reply;
  try {
    reply = JSON.parse(await handler.postMessage(text)) as Reply;
  } catch (e) {
    throw errorText(e);
  }
  if (!reply.ok) throw reply.error;
  return reply.value as T;
}

export function listen(name: string, callback: Listener): () => void {
  let set = listeners.get(name);
  if (!set) listeners.set(name, (set = new Set()));
  set.add(callback);
  return () => {
    set.delete(callback);
  };
}

// The shell delivers events by calling this function in the page.
export function emitFromNative(name: string, payload: unknown): void {
  for (const callback of [...(listeners.get(name) ?? [])]) callback(payload);
}

if (typeof window !== 'undefined') {
  window.__ravolineEmit = emitFromNative;
  // Lets the end-to-end tests drive the bridge exactly as the screens do.
  window.__ravolineBridge = { invoke, listen };
}
