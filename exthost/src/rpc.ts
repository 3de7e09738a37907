// The message endpoint of the host connection: requests ("q"), answers ("r"), notifications ("n")
// and cancellations ("c"), with ids counting from 1 in each direction.
import { CanceledError, Token, TokenSource } from "./cancellation";

export type Message =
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

export type Handler = (...args: any[]) => unknown;

export class RemoteError extends Error {
  code?: string;
  constructor(error: WireError) {
    super(error.message);
    this.name = error.name ?? "Error";
    if (typeof error.code === "string") this.code = error.code;
    if (error.stack) this.stack = error.stack;
  }
}

export class Endpoint {
  private nextId = 1;
  private readonly pending = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();
  private readonly running = new Map<number, TokenSource>();
  private readonly handlers = new Map<string, Handler>();
  private closedWith: Error | null = null;
  onUnknown: (method: string) => void = () => {};

  constructor(private readonly send: (message: Message) => void) {}

  on(method: string, handler: Handler): void {
    this.handlers.set(method, handler);
  }

  isClosed(): boolean {
    return this.closedWith !== null;
  }

  call<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
    return this.callWithToken(method, undefined, ...args);
  }

  callWithToken<T = unknown>(method: string, token: Token | undefined, ...args: unknown[]): Promise<T> {
    if (this.closedWith) return Promise.reject(this.closedWith);
    if (token?.isCancellationRequested) return Promise.reject(new CanceledError());
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      const subscription = token?.onCancellationRequested(() => {
        if (!this.pending.delete(id)) return;
        this.send({ t: "c", id });
        reject(new CanceledError());
      });
      this.pending.set(id, {
        resolve: (value) => {
          subscription?.dispose();
          resolve(value as T);
        },
        reject: (error) => {
          subscription?.dispose();
          reject(error);
        },
      });
      this.send({ t: "q", id, m: method, a: args });
    });
  }

  notify(method: string, ...args: unknown[]): void {
    if (!this.closedWith) this.send({ t: "n", m: method, a: args });
  }

  receive(message: Message): void {
    switch (message.t) {
      case "r": {
        const waiting = this.pending.get(message.id);
        if (!waiting) return;
        this.pending.delete(message.id);
        if (message.e) waiting.reject(new RemoteError(message.e));
        else waiting.resolve(message.v ?? null);
        return;
      }
      case "c":
        this.running.get(message.id)?.cancel();
        return;
      case "n": {
        const handler = this.handlers.get(message.m);
        if (!handler) return this.onUnknown(message.m);
        const source = new TokenSource();
        Promise.resolve()
          .then(() => handler(...(message.a ?? []), source.token))
          .catch((error) => console.error(`[exthost] ${message.m}:`, error))
          .finally(() => source.dispose());
        return;
      }
      case "q":
        return this.serve(message);
    }
  }

  private serve(request: { id: number; m: string; a: unknown[] }): void {
    const handler = this.handlers.get(request.m);
    if (!handler) {
      this.onUnknown(request.m);
      this.send({ t: "r", id: request.id, e: { message: `Unknown method: ${request.m}`, name: "UnknownMethod" } });
      return;
    }
    const source = new TokenSource();
    this.running.set(request.id, source);
    Promise.resolve()
      .then(() => handler(...(request.a ?? []), source.token))
      .then(
        (value) => this.answer({ t: "r", id: request.id, v: value === undefined ? null : value }),
        (error) => this.answer({ t: "r", id: request.id, e: toWireError(error) }),
      )
      .finally(() => {
        this.running.delete(request.id);
        source.dispose();
      });
  }

  private answer(message: Message): void {
    if (this.closedWith) return;
    try {
      this.send(message);
    } catch (error) {
      // A result that cannot become JSON (a cycle, a BigInt) is answered as an error instead.
      if (message.t === "r" && !message.e) this.send({ t: "r", id: message.id, e: toWireError(error) });
      else throw error;
    }
  }

  close(reason: Error): void {
    if (this.closedWith) return;
    this.closedWith = reason;
    for (const waiting of this.pending.values()) waiting.reject(reason);
    this.pending.clear();
    for (const source of this.running.values()) source.cancel();
    this.running.clear();
  }
}

export function toWireError(error: unknown): WireError {
  if (error instanceof Error) {
    const wire: WireError = { message: error.message, name: error.name, stack: error.stack };
    const code = (error as { code?: unknown }).code;
    if (typeof code === "string") wire.code = code;
    return wire;
  }
  if (typeof error === "string") return { message: error, name: "Error" };
  let text: string;
  try {
    text = JSON.stringify(error) ?? String(error);
  } catch {
    text = String(error);
  }
  return { message: text, name: "Error" };
}
