// How the debugging client reaches an adapter: whole protocol messages out and in, and the end.
// The extension host's relay and a test's pipes both fit behind it.

export interface DapMessage {
  seq: number;
  type: "request" | "response" | "event";
  [field: string]: unknown;
}

export interface DebugTransport {
  send(message: DapMessage): void;
  /** Registers the one receiver of the adapter's messages. */
  onMessage(receive: (message: DapMessage) => void): void;
  /** Called once when the adapter's side has ended, with an error text when it failed, and its exit code when known. */
  onClosed(closed: (error?: string, code?: number | null) => void): void;
  close(): void;
}
