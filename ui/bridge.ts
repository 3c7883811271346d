// The only place that talks to the native shell's message handler.
// invoke() resolves with the command's JSON answer or rejects with its error text (a string);
// listen() receives the shell's named events.

type Reply = { ok: true; value: unknown } | { ok: false; error: string };

interface NativeHandler {
  postMessage(message: unknown): Promise<string>;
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

export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = nativeHandler();
  if (!handler) throw 'bridge unavailable';
  let reply: Reply;
  try {
    reply = JSON.parse(await handler.postMessage({ command: name, args })) as Reply;
  } catch (e) {
    throw String(e instanceof Error ? e.message : e);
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
