// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { AgentRecord } from "../../src/sessions/activityTimeline";
import type { SessionView } from "../../src/sessions/types";

// Session 7 is shown in a pane the user renamed; the others have no pane.
vi.mock("../../src/dock/dock", () => ({
  findPanel: (_type: string, test: (params: Record<string, unknown>) => boolean) => (test({ sessionId: 7 }) ? { id: "pane-7" } : undefined),
  dockApi: () => ({ getPanel: (id: string) => (id === "pane-7" ? { title: "Parser fix" } : undefined) }),
  openPane: () => undefined,
  revealPane: () => undefined,
}));

const { runningAgentRows } = await import("../../src/terminal/runningAgentRows");

const NOW = 1_000_000;

function session(id: number, patch: Partial<SessionView> = {}): SessionView {
  return {
    id, title: `Session ${id}`, program: "claude", args: [], cwd: "/home/u/app", kind: "agent", agentId: "claude", pid: 100 + id, startedMs: NOW - 90_000,
    running: true, exitCode: null, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
    lastInputMs: null, lastOutputMs: null, lastOwnOutputMs: null, hook: null, ...patch,
  };
}

function record(sessionId: number, status: AgentRecord["status"]): AgentRecord {
  return {
    sessionId, paneId: null, title: "", engine: "claude", cwd: "/home/u/app", status, since: NOW, task: null, doing: null, subagents: 0, viaHooks: false,
    lastMessageId: 0, queued: 0, hold: null, kestr: null, exitCode: null, settled: true,
  };
}

describe("running agent rows", () => {
  it("lists running agent sessions only, with the pane's title, the header's label, folder and engine colour", () => {
    const sessions = [
      session(7),
      session(8, { agentId: "codex", cwd: "/srv/lib/", lastOwnOutputMs: NOW - 500 }),
      session(9, { running: false, exitCode: 0 }),
      session(10, { kind: "shell", agentId: null }),
      session(11, { agentId: "aider", cwd: "" }),
    ];
    const rows = runningAgentRows(sessions, { 7: record(7, "needs-you") }, NOW);
    expect(rows).toEqual([
      { sessionId: 7, agentId: "claude", title: "Parser fix", activity: "Needs your answer", startedMs: NOW - 90_000, folder: "app", colour: "var(--zv-engine-claude)" },
      { sessionId: 8, agentId: "codex", title: "Session 8", activity: "Working", startedMs: NOW - 90_000, folder: "lib", colour: "var(--zv-engine-codex)" },
      { sessionId: 11, agentId: "aider", title: "Session 11", activity: "Idle", startedMs: NOW - 90_000, folder: "", colour: "var(--zv-engine-other)" },
    ]);
  });
});
