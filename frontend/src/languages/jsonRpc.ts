// JSON-RPC 2.0 over a language-server session: numbered requests with time-outs and cancellation,
// notifications, and handlers for what the server asks of the client. Outgoing messages leave one at
// a time in order, since the back end frames them in the order the sends arrive.

export const DEFAULT_TIMEOUT_MS = 30_000;
const TRACE_CHARS = 4000;
const CANCELLED = -32800;
const METHOD_NOT_FOUND = -32601;
const INTERNAL_ERROR = -32603;

export class RpcError extends Error {
  constructor(
    readonly code: number,
    message: string,
    readonly data?: unknown,
  ) {
    super(message);
    this.name = "RpcError";
  }
}

export const isCancelled = (error: unknown) => error instanceof RpcError && error.code === CANCELLED;

export interface RequestOptions {
  timeoutMs?: number;
  signal?: AbortSignal;
}

type Handler = (params: unknown) => unknown;

interface Waiting {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

/** `…` marks a message cut for the trace. */
export function traceText(text: string): string {
  return text.length > TRACE_CHARS ? `${text.slice(0, TRACE_CHARS)}…` : text;
}

export class JsonRpcEndpoint {
  private nextId = 1;
  private readonly waiting = new Map<number, Waiting>();
  private readonly requestHandlers = new Map<string, Handler>();
  private readonly notificationHandlers = new Map<string, Handler>();
  private outgoing: Promise<void> = Promise.resolve();
  private closedReason: string | null = null;

  constructor(
    private readonly write: (text: string) => Promise<unknown>,
    private readonly trace: (line: string) => void = () => undefined,
    private readonly problem: (line: string) => void = () => undefined,
  ) {}

  get closed(): boolean {
    return this.closedReason !== null;
  }

  onRequest(method: string, handler: Handler): void {
    this.requestHandlers.set(method, handler);
  }

  onNotification(method: string, handler: Handler): void {
    this.notificationHandlers.set(method, handler);
  }

  notify(method: string, params?: unknown): Promise<void> {
    return this.send({ jsonrpc: "2.0", method, ...(params === undefined ? {} : { params }) });
  }

  request<T>(method: string, params?: unknown, options: RequestOptions = {}): Promise<T> {
    if (this.closedReason !== null) return Promise.reject(new RpcError(-32099, "connection closed"));
    const id = this.nextId++;
    const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
    const signal = options.signal;
    return new Promise<T>((resolve, reject) => {
      const finish = () => {
        clearTimeout(timer);
        signal?.removeEventListener("abort", abort);
        this.waiting.delete(id);
      };
      const timer = setTimeout(() => {
        finish();
        reject(new RpcError(-32001, `${method} timed out after ${timeoutMs} ms`));
      }, timeoutMs);
      const abort = () => {
        if (!this.waiting.has(id)) return;
        finish();
        void this.notify("$/cancelRequest", { id }).catch(() => undefined);
        reject(new RpcError(CANCELLED, "cancelled"));
      };
      this.waiting.set(id, {
        resolve: (value) => {
          finish();
          resolve(value as T);
        },
        reject: (error) => {
          finish();
          reject(error);
        },
      });
      if (signal?.aborted) {
        abort();
        return;
      }
      signal?.addEventListener("abort", abort);
      this.send({ jsonrpc: "2.0", id, method, ...(params === undefined ? {} : { params }) }).catch((error: Error) => this.waiting.get(id)?.reject(error));
    });
  }

  /** One message from the server, as text. */
  receive(text: string): void {
    this.trace(`← ${traceText(text)}`);
    let message: { id?: number | string | null; method?: string; params?: unknown; result?: unknown; error?: { code: number; message: string; data?: unknown } };
    try {
      message = JSON.parse(text);
    } catch {
      this.problem(`[zuvo] dropped a message that is not JSON: ${traceText(text)}`);
      return;
    }
    if (typeof message !== "object" || message === null) return;
    if (typeof message.method === "string") {
      if (message.id === undefined || message.id === null) this.notificationHandlers.get(message.method)?.(message.params);
      else void this.answer(message.id, message.method, message.params);
      return;
    }
    const waiting = typeof message.id === "number" ? this.waiting.get(message.id) : undefined;
    if (!waiting) return;
    if (message.error) waiting.reject(new RpcError(message.error.code, message.error.message, message.error.data));
    else waiting.resolve(message.result ?? null);
  }

  /** Fails every waiting request; later requests fail at once. */
  close(reason: string): void {
    if (this.closedReason !== null) return;
    this.closedReason = reason;
    for (const waiting of [...this.waiting.values()]) waiting.reject(new RpcError(-32099, reason));
    this.waiting.clear();
  }

  private async answer(id: number | string, method: string, params: unknown): Promise<void> {
    const handler = this.requestHandlers.get(method);
    let reply: object;
    if (!handler) reply = { error: { code: METHOD_NOT_FOUND, message: `Unhandled method ${method}` } };
    else {
      try {
        reply = { result: (await handler(params)) ?? null };
      } catch (error) {
        reply = { error: { code: INTERNAL_ERROR, message: error instanceof Error ? error.message : String(error) } };
      }
    }
    await this.send({ jsonrpc: "2.0", id, ...reply }).catch(() => undefined);
  }

  private send(message: object): Promise<void> {
    if (this.closedReason !== null) return Promise.reject(new RpcError(-32099, this.closedReason));
    const text = JSON.stringify(message);
    const sent = this.outgoing.then(() => {
      this.trace(`→ ${traceText(text)}`);
      return this.write(text);
    });
    this.outgoing = sent.then(
      () => undefined,
      () => undefined,
    );
    return sent.then(() => undefined);
  }
}
