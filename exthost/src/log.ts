// Lines for the workbench's "Extension Host" channel, sent as "log" notifications.
import type { Endpoint } from "./rpc";

export type LogLevel = "trace" | "debug" | "info" | "warn" | "error";

export class HostLog {
  constructor(private readonly endpoint: Endpoint) {}

  write(level: LogLevel, text: string): void {
    this.endpoint.notify("log", level, text);
  }
  info(text: string): void {
    this.write("info", text);
  }
  warn(text: string): void {
    this.write("warn", text);
  }
  error(text: string): void {
    this.write("error", text);
  }
}
