// A conversation export: the messages sent from this composer and the agent's screen, as Markdown,
// JSON or plain text, with its file name and the dialog text about likely secrets in it.
import type { ComposerMessage } from "../ipc/composerTypes";

export type ExportFormat = "md" | "json" | "txt";

export interface ExportSource {
  title: string;
  engine: string | null;
  sessionId: number | null;
  workspace: string | null;
  /** History and pending messages, in any order. */
  messages: ComposerMessage[];
  screen: string[];
  now: number;
}

const iso = (ms: number) => new Date(ms).toISOString();

/** A fence of backticks one longer than the longest run inside (at least three). */
export function fenced(content: string, language = ""): string {
  const longest = Math.max(0, ...[...content.matchAll(/`+/g)].map((m) => m[0].length));
  const fence = "`".repeat(Math.max(3, longest + 1));
  return `${fence}${language}\n${content.replace(/\s+$/u, "")}\n${fence}`;
}

function sentInOrder(messages: ComposerMessage[]): ComposerMessage[] {
  return messages.filter((m) => m.state === "sent").sort((a, b) => (a.sentMs ?? a.createdMs) - (b.sentMs ?? b.createdMs));
}

export function exportFileName(title: string, format: ExportFormat): string {
  const name = title.replace(/[^\p{L}\p{N} ._-]/gu, "").trim() || "conversation";
  return `${name}.${format}`;
}

export function buildExport(source: ExportSource, format: ExportFormat): string {
  const { title, engine, sessionId, workspace, now } = source;
  const sent = sentInOrder(source.messages);
  const screen = source.screen.map((line) => line.replace(/\s+$/u, ""));
  if (format === "json") {
    const messages = [...source.messages]
      .sort((a, b) => a.createdMs - b.createdMs)
      .map((m) => ({
        role: "user",
        text: m.text,
        state: m.state,
        interrupt: m.interrupt,
        createdAt: iso(m.createdMs),
        sentAt: m.sentMs === null ? null : iso(m.sentMs),
        sessionId: m.sessionId,
        engine: m.engine,
      }));
    const body = { format: "zuvo-conversation-export", version: 1, title, engine, sessionId, workspace, exportedAt: iso(now), messages, screen };
    return `${JSON.stringify(body, null, 2)}\n`;
  }
  if (format === "txt") {
    const lines = [`${title} (${engine ?? "agent"}, session ${sessionId ?? "none"}) exported ${iso(now)}`, ""];
    for (const m of sent) lines.push(`[${iso(m.sentMs ?? m.createdMs)}] you: ${m.text}`, "");
    lines.push("--- agent screen ---", ...screen);
    return `${lines.join("\n")}\n`;
  }
  const lines = [
    `# ${title}`,
    "",
    `- Engine: ${engine ?? "unknown"}`,
    `- ZUVO session: ${sessionId ?? "none"}`,
    `- Workspace: ${workspace ?? "none"}`,
    `- Exported: ${iso(now)}`,
    "",
    "## Messages sent from ZUVO",
    "",
  ];
  if (sent.length === 0) lines.push("(none)", "");
  for (const m of sent) {
    lines.push(`### ${iso(m.sentMs ?? m.createdMs)} · you → ${m.engine ?? engine ?? "agent"} (session ${m.sessionId ?? "?"})`, "", m.text, "");
  }
  lines.push("## Agent screen at export", "", fenced(screen.join("\n")));
  return `${lines.join("\n")}\n`;
}

/** The export dialog's text for what the scan found. */
export function secretsNotice(counts: Record<string, number>): string {
  const found = Object.entries(counts);
  if (found.length === 0) return "No likely secrets found. Redacting still checks API keys, tokens, private keys and password assignments.";
  const list = found.map(([label, count]) => `${label} × ${count}`).join(", ");
  return `Possible secrets found: ${list}. Redacting replaces them with [REDACTED]. Exports are saved where you choose and stay on this machine.`;
}
