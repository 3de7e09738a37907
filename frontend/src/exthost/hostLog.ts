import { appendOutput } from "../panes/output/outputStore";

// Lines of the "Extension Host" output channel: local time, level, text.

export const HOST_CHANNEL = "exthost";

const two = (n: number) => String(n).padStart(2, "0");

export function logStamp(at: Date): string {
  const date = `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}`;
  return `${date} ${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}.${String(at.getMilliseconds()).padStart(3, "0")}`;
}

export function hostLog(level: string, text: string): void {
  appendOutput(HOST_CHANNEL, `${logStamp(new Date())} [${level}] ${text}\n`);
}
