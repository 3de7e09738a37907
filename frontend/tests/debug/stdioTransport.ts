import { spawn, type ChildProcess } from "node:child_process";
import type { DapMessage, DebugTransport } from "../../src/debug/transport";

// An adapter process as the debugging client's transport, for tests that drive real adapters.

/** Content-Length framed messages over a child's pipes; records what went each way. */
export class StdioTransport implements DebugTransport {
  readonly child: ChildProcess;
  readonly sent: DapMessage[] = [];
  readonly received: DapMessage[] = [];
  private buffer = Buffer.alloc(0);
  private receive: (m: DapMessage) => void = () => undefined;
  private closedHandler: (error?: string) => void = () => undefined;
  readonly exited: Promise<number | null>;

  constructor(program: string, args: string[], env: Record<string, string> = {}) {
    this.child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "pipe"] });
    this.child.stdout!.on("data", (chunk: Buffer) => this.take(chunk));
    this.exited = new Promise((resolve) =>
      this.child.on("exit", (code) => {
        resolve(code);
        this.closedHandler(code === 0 || code === null ? undefined : `the adapter exited with code ${code}`);
      }),
    );
  }

  private take(chunk: Buffer): void {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      const headerEnd = this.buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0) return;
      const length = Number(/Content-Length: (\d+)/i.exec(this.buffer.subarray(0, headerEnd).toString())?.[1]);
      if (this.buffer.length < headerEnd + 4 + length) return;
      const message = JSON.parse(this.buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString()) as DapMessage;
      this.buffer = this.buffer.subarray(headerEnd + 4 + length);
      this.received.push(message);
      this.receive(message);
    }
  }

  send(message: DapMessage): void {
    this.sent.push(message);
    const body = Buffer.from(JSON.stringify(message));
    this.child.stdin!.write(`Content-Length: ${body.length}\r\n\r\n`);
    this.child.stdin!.write(body);
  }

  onMessage(receive: (m: DapMessage) => void): void {
    this.receive = receive;
  }

  onClosed(closed: (error?: string) => void): void {
    this.closedHandler = closed;
  }

  close(): void {
    this.child.kill("SIGKILL");
  }

  commands(): string[] {
    return this.sent.filter((m) => m.type === "request").map((m) => m.command as string);
  }
}

