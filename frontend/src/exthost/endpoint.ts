import { CancelToken, canceledError } from "./cancellation";
import { errorMessage } from "../ipc/errors";

// One connection's message endpoint: requests `{t:"q",id,m,a}`, answers `{t:"r",id,v|e}`,
// notifications `{t:"n",m,a}` and cancellations `{t:"c",id}`. Messages queued in one turn of the
// event loop go out together in one send.

export type HostMessage =
  | { t: "q"; id: number; m: string; a: unknown[] }
  | { t: "r"; id: number; v?: unknown; e?: WireError }
  | { t: "n"; m: string; a: unknown[] }
  | { t: "c"; id: number };

export interface WireError {
  message: string;
  name?: string;
  stack?: string;
  code?: string;
}

export class RemoteError extends Error {
  code?: string;
}

export type Handler = (...args: any[]) => unknown;
export type LogLevel = "info" | "warn" | "error";

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
  release: () => void;
}

export class Endpoint {
  private lastId = 0;
  private readonly pending = new Map<number, Pending>();
  private readonly running = new Map<number, CancelToken>();
  private readonly handlers = new Map<string, Handler>();
  private queue: string[] = [];
  private flushing = false;
  private closedBy: Error | null = null;
  /** Told the name of a method the other side used that has no handler here. */
  onUnknown: (method: string) => void = () => {};

  constructor(
    private readonly send: (messages: string[]) => Promise<unknown>,
    private readonly log: (level: LogLevel, text: string) => void,
  ) {}

  get isClosed(): boolean {
    return this.closedBy !== null;
  }

  on(method: string, handler: Handler): void {
    this.handlers.set(method, handler);
  }

  call<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
    return this.callWithToken<T>(method, undefined, ...args);
  }

  callWithToken<T = unknown>(method: string, token: CancelToken | undefined, ...args: unknown[]): Promise<T> {
    if (this.closedBy) return Promise.reject(this.closedBy);
    if (token?.isCancelled) return Promise.reject(canceledError());
    const id = ++this.lastId;
    return new Promise<T>((resolve, reject) => {
      const release = token?.onCancel(() => {
        if (!this.pending.delete(id)) return;
        this.post({ t: "c", id });
        reject(canceledError());
      }) ?? (() => {});
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject, release });
      this.post({ t: "q", id, m: method, a: args });
    });
  }

  notify(method: string, ...args: unknown[]): void {
    if (!this.closedBy) this.post({ t: "n", m: method, a: args });
  }

  receive(message: HostMessage): void {
    if (this.closedBy || typeof message !== "object" || message === null) return;
    switch (message.t) {
      case "r":
        this.settle(message);
        break;
      case "c":
        this.running.get(message.id)?.cancel();
        break;
      case "n":
        this.runNotification(message.m, message.a);
        break;
      case "q":
        void this.answer(message.id, message.m, message.a);
        break;
    }
  }

  /** Fails every waiting request with `reason` and cancels every running handler. */
  close(reason: string): void {
    if (this.closedBy) return;
    this.closedBy = new Error(reason);
    for (const entry of this.pending.values()) {
      entry.release();
      entry.reject(this.closedBy);
    }
    this.pending.clear();
    for (const token of this.running.values()) token.cancel();
    this.running.clear();
    this.queue = [];
  }

  private settle(message: { id: number; v?: unknown; e?: WireError }): void {
    const entry = this.pending.get(message.id);
    if (!entry) return;
    this.pending.delete(message.id);
    entry.release();
    if (message.e) entry.reject(remoteError(message.e));
    else entry.resolve(message.v ?? null);
  }

  private runNotification(method: string, args: unknown): void {
    const handler = this.handlers.get(method);
    if (!handler) {
      this.onUnknown(method);
      return;
    }
    try {
      const result = handler(...argList(args), new CancelToken());
      if (result instanceof Promise) result.catch(() => {});
    } catch {
      // A notification has nobody to answer.
    }
  }

  private async answer(id: number, method: string, args: unknown): Promise<void> {
    const handler = this.handlers.get(method);
    if (!handler) {
      this.onUnknown(method);
      this.post({ t: "r", id, e: { message: `Unknown method: ${method}`, name: "UnknownMethod" } });
      return;
    }
    const token = new CancelToken();
    this.running.set(id, token);
    try {
      const value = await handler(...argList(args), token);
      this.post({ t: "r", id, v: value ?? null });
    } catch (error) {
      this.post({ t: "r", id, e: wireError(error) });
    } finally {
      this.running.delete(id);
    }
  }

  private post(message: HostMessage): void {
    if (this.closedBy) return;
    this.queue.push(JSON.stringify(message));
    if (!this.flushing) {
      this.flushing = true;
      queueMicrotask(() => void this.flush());
    }
  }

  private async flush(): Promise<void> {
    while (this.queue.length > 0 && !this.closedBy) {
      const batch = this.queue;
      this.queue = [];
      try {
        await this.send(batch);
      } catch (error) {
        if (!this.closedBy) this.log("error", `Could not send to the extension host: ${errorMessage(error)}`);
      }
    }
    this.flushing = false;
  }
}

function argList(args: unknown): unknown[] {
  return Array.isArray(args) ? args : [];
}

function remoteError(e: WireError): RemoteError {
  const error = new RemoteError(String(e.message ?? ""));
  error.name = e.name || "Error";
  if (typeof e.code === "string") error.code = e.code;
  if (typeof e.stack === "string") error.stack = e.stack;
  return error;
}

/** An error as the wire carries it; a thrown non-error goes as its text, or its JSON. */
export function wireError(error: unknown): WireError {
  if (error instanceof Error) {
    const code = (error as { code?: unknown }).code;
    return { message: error.message, name: error.name, stack: error.stack, ...(typeof code === "string" ? { code } : {}) };
  }
  if (typeof error === "string") return { message: error };
  let text: string;
  try {
    text = JSON.stringify(error) ?? String(error);
  } catch {
    text = String(error);
  }
  return { message: text };
}
