import { isRecord } from "../services/tasks/task";
import type { DapMessage, DebugTransport } from "./transport";

// A Debug Adapter Protocol client: numbered requests with their time-outs, the adapter's events,
// and answers to the requests the adapter makes of us.

export const REQUEST_TIMEOUT_MS = 30_000;
export const END_TIMEOUT_MS = 2_000;

export const ENDED_TEXT = "the debug session has ended";
export const ADAPTER_ENDED_TEXT = "the debug adapter ended";

/** How long `command` may go unanswered; null waits as long as it takes. */
export function timeoutFor(command: string): number | null {
  if (command === "launch" || command === "attach") return null;
  if (command === "terminate" || command === "disconnect") return END_TIMEOUT_MS;
  return REQUEST_TIMEOUT_MS;
}

export function timeoutText(command: string, ms: number): string {
  return `the debug adapter did not answer "${command}" within ${ms / 1000} s`;
}

/** The text of a failed response: its error format filled in, else its message. */
export function responseErrorText(response: Record<string, unknown>): string {
  const error = isRecord(response.body) && isRecord(response.body.error) ? response.body.error : null;
  if (error && typeof error.format === "string") {
    const vars = isRecord(error.variables) ? error.variables : {};
    return error.format.replace(/\{([^{}]+)\}/g, (whole, name: string) => (name in vars ? String(vars[name]) : whole));
  }
  if (typeof response.message === "string" && response.message !== "") return response.message;
  return "the debug adapter refused the request";
}

export interface ClientHandlers {
  event(event: string, body: Record<string, unknown>): void;
  /** Serves a request of the adapter; a throw answers it as failed with the error's text. */
  request(command: string, args: Record<string, unknown>): Promise<unknown>;
  closed(error?: string, code?: number | null): void;
}

interface Pending {
  command: string;
  resolve(body: Record<string, unknown>): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout> | null;
}

export class DapClient {
  private seq = 1;
  private readonly pending = new Map<number, Pending>();
  private ended = false;

  constructor(
    private readonly transport: DebugTransport,
    private readonly handlers: ClientHandlers,
  ) {
    transport.onMessage((m) => this.receive(m));
    transport.onClosed((error, code) => {
      this.close(ADAPTER_ENDED_TEXT);
      handlers.closed(error, code);
    });
  }

  get isClosed(): boolean {
    return this.ended;
  }

  request(command: string, args?: Record<string, unknown>, timeoutMs: number | null = timeoutFor(command)): Promise<Record<string, unknown>> {
    if (this.ended) return Promise.reject(new Error(ENDED_TEXT));
    const seq = this.seq++;
    return new Promise((resolve, reject) => {
      const timer = timeoutMs === null ? null : setTimeout(() => this.fail(seq, timeoutText(command, timeoutMs)), timeoutMs);
      this.pending.set(seq, { command, resolve, reject, timer });
      try {
        this.transport.send({ seq, type: "request", command, ...(args !== undefined ? { arguments: args } : {}) });
      } catch (error) {
        this.fail(seq, (error as Error).message);
      }
    });
  }

  /** Fails every open request with `reason`; later requests fail at once. */
  close(reason = ADAPTER_ENDED_TEXT): void {
    if (this.ended) return;
    this.ended = true;
    for (const seq of [...this.pending.keys()]) this.fail(seq, reason);
  }

  private fail(seq: number, text: string): void {
    const p = this.pending.get(seq);
    if (!p) return;
    this.pending.delete(seq);
    if (p.timer !== null) clearTimeout(p.timer);
    p.reject(new Error(text));
  }

  private receive(m: DapMessage): void {
    if (m.type === "response") {
      const seq = m.request_seq as number;
      const p = this.pending.get(seq);
      if (!p) return;
      this.pending.delete(seq);
      if (p.timer !== null) clearTimeout(p.timer);
      if (m.success === true) p.resolve(isRecord(m.body) ? m.body : {});
      else p.reject(new Error(responseErrorText(m)));
    } else if (m.type === "event") {
      this.handlers.event(String(m.event), isRecord(m.body) ? m.body : {});
    } else if (m.type === "request") {
      void this.answer(m);
    }
  }

  private async answer(m: DapMessage): Promise<void> {
    const command = String(m.command);
    const base = { type: "response" as const, request_seq: m.seq, command };
    let reply: Omit<DapMessage, "seq">;
    try {
      const body = await this.handlers.request(command, isRecord(m.arguments) ? m.arguments : {});
      reply = { ...base, success: true, ...(body !== undefined ? { body } : {}) };
    } catch (error) {
      reply = { ...base, success: false, message: (error as Error).message };
    }
    if (this.ended) return;
    try {
      this.transport.send({ ...reply, seq: this.seq++ } as DapMessage);
    } catch {
      // The adapter is gone; its close is on its way.
    }
  }
}
