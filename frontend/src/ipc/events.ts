import { onSocketMessage, onSocketReconnect, sendSocket } from "./transport";

// Broadcast events: one local handler set per name; the native side is told to start or stop
// sending a name when the first handler arrives or the last one leaves.

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();
let unhook: (() => void) | null = null;

function dispatch(message: { event?: string; payload?: unknown }): void {
  if (typeof message.event !== "string") return;
  for (const h of [...(handlers.get(message.event) ?? [])]) {
    try {
      h(message.payload);
    } catch (error) {
      queueMicrotask(() => {
        throw error;
      });
    }
  }
}

function ensureHooked(): void {
  if (unhook) return;
  unhook = onSocketMessage((m) => dispatch(m as { event?: string; payload?: unknown }));
  onSocketReconnect(() => {
    for (const name of handlers.keys()) void sendSocket({ listen: name }).catch(() => undefined);
  });
}

/** Subscribes to a broadcast event; resolves to the unsubscribe action. */
export async function listen<T = unknown>(name: string, handler: (payload: T) => void): Promise<() => void> {
  ensureHooked();
  let set = handlers.get(name);
  const first = !set;
  if (!set) handlers.set(name, (set = new Set()));
  const h = handler as Handler;
  set.add(h);
  if (first) await sendSocket({ listen: name }).catch(() => undefined);
  return () => {
    const current = handlers.get(name);
    if (!current?.delete(h) || current.size > 0) return;
    handlers.delete(name);
    void sendSocket({ unlisten: name }).catch(() => undefined);
  };
}

/** Subscribes for the lifetime of a component effect: returns a synchronous cleanup. */
export function listenEffect<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  let stop: (() => void) | null = null;
  let cancelled = false;
  void listen<T>(name, handler).then((unlisten) => {
    if (cancelled) unlisten();
    else stop = unlisten;
  });
  return () => {
    cancelled = true;
    stop?.();
  };
}
