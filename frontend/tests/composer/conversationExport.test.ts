// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildExport, exportFileName, fenced, secretsNotice, type ExportSource } from "../../src/composer/conversationExport";
import type { ComposerMessage } from "../../src/ipc/composerTypes";

const T = Date.UTC(2026, 11, 17, 9, 30, 0);

function message(id: number, text: string, state: ComposerMessage["state"], sentMs: number | null): ComposerMessage {
  return { id, target: "p", text, state, interrupt: false, createdMs: T + id, sentMs, sessionId: 4, engine: "claude", attempts: 1, lastError: null, lastAttemptMs: null };
}

const SOURCE: ExportSource = {
  title: "Claude Code · api",
  engine: "claude",
  sessionId: 4,
  workspace: "/home/u/proj",
  // Sent out of creation order, one pending, one cancelled.
  messages: [message(2, "second", "sent", T + 9000), message(1, "first", "sent", T + 5000), message(3, "later", "pending", null), message(4, "dropped", "cancelled", null)],
  screen: ["> first   ", "reply with ``` inside", ""],
  now: T + 60_000,
};

describe("conversation export", () => {
  it("Markdown: header, the sent messages in sent order, and the screen in a longer fence", () => {
    expect(buildExport(SOURCE, "md")).toBe(
      [
        "# Claude Code · api",
        "",
        "- Engine: claude",
        "- ZUVO session: 4",
        "- Workspace: /home/u/proj",
        "- Exported: 2026-12-17T09:31:00.000Z",
        "",
        "## Messages sent from ZUVO",
        "",
        "### 2026-12-17T09:30:05.000Z · you → claude (session 4)",
        "",
        "first",
        "",
        "### 2026-12-17T09:30:09.000Z · you → claude (session 4)",
        "",
        "second",
        "",
        "## Agent screen at export",
        "",
        "````\n> first\nreply with ``` inside\n````",
        "",
      ].join("\n"),
    );
  });

  it("Markdown without messages says so; text names the agent when the engine is unknown", () => {
    const empty = { ...SOURCE, messages: [], engine: null, sessionId: null, workspace: null };
    expect(buildExport(empty, "md")).toContain("- Engine: unknown\n- ZUVO session: none\n- Workspace: none\n");
    expect(buildExport(empty, "md")).toContain("## Messages sent from ZUVO\n\n(none)\n\n## Agent screen");
    expect(buildExport(empty, "txt").split("\n")[0]).toBe("Claude Code · api (agent, session none) exported 2026-12-17T09:31:00.000Z");
  });

  it("text: one line per sent message, then the screen right-trimmed", () => {
    expect(buildExport(SOURCE, "txt")).toBe(
      [
        "Claude Code · api (claude, session 4) exported 2026-12-17T09:31:00.000Z",
        "",
        "[2026-12-17T09:30:05.000Z] you: first",
        "",
        "[2026-12-17T09:30:09.000Z] you: second",
        "",
        "--- agent screen ---",
        "> first",
        "reply with ``` inside",
        "",
        "",
      ].join("\n"),
    );
  });

  it("JSON: every message with its state, in creation order", () => {
    const body = JSON.parse(buildExport(SOURCE, "json"));
    expect(body).toMatchObject({ format: "zuvo-conversation-export", version: 1, title: "Claude Code · api", engine: "claude", sessionId: 4, workspace: "/home/u/proj", exportedAt: "2026-12-17T09:31:00.000Z" });
    expect(body.messages.map((m: { text: string; state: string }) => `${m.text}:${m.state}`)).toEqual(["first:sent", "second:sent", "later:pending", "dropped:cancelled"]);
    expect(body.messages[0]).toEqual({ role: "user", text: "first", state: "sent", interrupt: false, createdAt: "2026-12-17T09:30:00.001Z", sentAt: "2026-12-17T09:30:05.000Z", sessionId: 4, engine: "claude" });
    expect(body.screen).toEqual(["> first", "reply with ``` inside", ""]);
  });

  it.each([
    ["Claude Code · api", "md", "Claude Code  api.md"],
    ["a/b\\c:d*e", "json", "abcde.json"],
    ["Überprüfung v1.2_x-y", "txt", "Überprüfung v1.2_x-y.txt"],
    ["///", "md", "conversation.md"],
  ] as const)("file name of %s", (title, format, expected) => {
    expect(exportFileName(title, format)).toBe(expected);
  });

  it("fences are at least three backticks and longer than any run inside", () => {
    expect(fenced("plain  \n", "diff")).toBe("```diff\nplain\n```");
    expect(fenced("a ```` b")).toBe("`````\na ```` b\n`````");
  });

  it("the dialog text lists what the scan found, or that it found nothing", () => {
    expect(secretsNotice({ "AWS access key": 1, "GitHub token": 2 })).toBe(
      "Possible secrets found: AWS access key × 1, GitHub token × 2. Redacting replaces them with [REDACTED]. Exports are saved where you choose and stay on this machine.",
    );
    expect(secretsNotice({})).toBe("No likely secrets found. Redacting still checks API keys, tokens, private keys and password assignments.");
  });
});
