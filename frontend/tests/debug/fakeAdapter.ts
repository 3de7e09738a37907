import type { DapMessage, DebugTransport } from "../../src/debug/transport";

// An adapter inside the test: it answers requests from a table of handlers (a handler returning
// "never" leaves the request unanswered) and records what the client sent, in order.

export type Handler = (args: Record<string, unknown>, adapter: FakeAdapter) => unknown | "never" | Error;

export class FakeAdapter implements DebugTransport {
  readonly sent: DapMessage[] = [];
  closedByClient = false;
  private receive: (m: DapMessage) => void = () => undefined;
  private closed: (error?: string) => void = () => undefined;
  private seq = 1000;

  constructor(private readonly handlers: Record<string, Handler> = {}) {}

  commands(): string[] {
    return this.sent.filter((m) => m.type === "request").map((m) => m.command as string);
  }

  requests(command: string): Record<string, unknown>[] {
    return this.sent.filter((m) => m.type === "request" && m.command === command).map((m) => (m.arguments ?? {}) as Record<string, unknown>);
  }

  send(message: DapMessage): void {
    this.sent.push(message);
    if (message.type !== "request") return;
    const handler = this.handlers[message.command as string];
    const answer = handler ? handler((message.arguments ?? {}) as Record<string, unknown>, this) : {};
    if (answer === "never") return;
    queueMicrotask(() => {
      if (answer instanceof Error) this.reply(message, { success: false, message: answer.message });
      else this.reply(message, { success: true, body: answer ?? {} });
    });
  }

  reply(request: DapMessage, fields: Record<string, unknown>): void {
    this.receive({ seq: this.seq++, type: "response", request_seq: request.seq, command: request.command, ...fields });
  }

  event(event: string, body: Record<string, unknown> = {}): void {
    this.receive({ seq: this.seq++, type: "event", event, body });
  }

  request(command: string, args: Record<string, unknown>): void {
    this.receive({ seq: this.seq++, type: "request", command, arguments: args });
  }

  end(error?: string): void {
    this.closed(error);
  }

  onMessage(receive: (m: DapMessage) => void): void {
    this.receive = receive;
  }

  onClosed(closed: (error?: string) => void): void {
    this.closed = closed;
  }

  close(): void {
    this.closedByClient = true;
  }
}

/** An adapter that says "initialized" once asked to launch, as most adapters do. */
export function launchingAdapter(extra: Record<string, Handler> = {}, capabilities: Record<string, unknown> = { supportsConfigurationDoneRequest: true }): FakeAdapter {
  return new FakeAdapter({
    initialize: () => capabilities,
    launch: (_a, adapter) => {
      queueMicrotask(() => adapter.event("initialized"));
      return {};
    },
    ...extra,
  });
}
