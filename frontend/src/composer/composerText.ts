// Rules the composer applies before a message leaves the box, mirroring the back end's, so the
// user learns at once instead of from a refusal.
import type { KestrixRun } from "../ipc/composerTypes";

export const MESSAGE_LIMIT = 12000;

/** Length in code points, as the back end counts it. */
export function codePointLength(text: string): number {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
}

/** The text as the back end stores it: line ends folded, trimmed. */
export function normaliseMessage(text: string): string {
  return text.replace(/\r\n?/g, "\n").trim();
}

export type MessageCheck = { ok: true; text: string } | { ok: false; notice: string };

export function checkMessage(text: string, bracketedPaste: boolean | null): MessageCheck {
  const normal = normaliseMessage(text);
  if (!normal) return { ok: false, notice: "The message is empty." };
  const length = codePointLength(normal);
  if (length > MESSAGE_LIMIT) return { ok: false, notice: `The message is ${length - MESSAGE_LIMIT} characters over the limit of ${MESSAGE_LIMIT}.` };
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/.test(normal)) return { ok: false, notice: "The message contains control characters." };
  if (bracketedPaste === false && normal.includes("\n")) {
    return { ok: false, notice: "This agent has not enabled bracketed paste, so a multi-line message would be submitted line by line. Put it on one line." };
  }
  return { ok: true, text: normal };
}

/** The run card's summary line. */
export function runSummary(run: KestrixRun): string {
  const command = run.config.command.trim();
  const rounds = `${run.round} correction round${run.round === 1 ? "" : "s"}`;
  switch (run.phase) {
    case "passed":
      return run.round === 0 ? `verified: \`${command}\` passed` : `verified: \`${command}\` passed after ${rounds}`;
    case "failed":
      return `not verified: ${run.note ?? "failed"}`;
    case "cancelled":
      return "cancelled";
    case "verifying":
      return `running \`${command}\`…`;
    default:
      return run.round === 0 ? "the agent is working on the task" : `the agent is working on correction round ${run.round} of ${run.config.maxRounds}`;
  }
}
