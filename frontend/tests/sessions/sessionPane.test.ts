// @vitest-environment node
import { describe, expect, it, vi } from "vitest";

// Pane "restored" comes from an earlier run's layout and still holds that run's session 3; pane
// "live" shows this run's session 4; pane "old-layout" was saved before panes kept start times.
const panes = [
  { id: "restored", title: "Claude Code · Research", params: { sessionId: 3, sessionStartedMs: 1_000 } },
  { id: "live", title: "Parser fix", params: { sessionId: 4, sessionStartedMs: 9_000 } },
  { id: "old-layout", title: "Shell", params: { sessionId: 5 } },
];
vi.mock("../../src/dock/dock", () => ({
  findPanel: (_type: string, test: (params: Record<string, unknown>) => boolean) => panes.find((p) => test(p.params)),
  dockApi: () => ({ getPanel: (id: string) => panes.find((p) => p.id === id) }),
  openPane: () => undefined,
  revealPane: () => undefined,
}));

const { sessionPaneId, sessionTitle } = await import("../../src/sessions/revealSession");

describe("the pane of a session", () => {
  it.each([
    ["this run's session 3, an id a restored pane still holds", { id: 3, startedMs: 8_000, title: "Codex" }, null, "Codex"],
    ["the session the restored pane was made for", { id: 3, startedMs: 1_000, title: "Claude Code" }, "restored", "Claude Code · Research"],
    ["a session shown in a pane of this run", { id: 4, startedMs: 9_000, title: "Claude Code" }, "live", "Parser fix"],
    ["a pane saved without a start time", { id: 5, startedMs: 7_000, title: "bash" }, "old-layout", "Shell"],
    ["a session no pane shows", { id: 6, startedMs: 7_000, title: "bash" }, null, "bash"],
  ])("%s", (_case, session, pane, title) => {
    expect(sessionPaneId(session)).toBe(pane);
    expect(sessionTitle(session)).toBe(title);
  });
});
