// @vitest-environment node
import { describe, expect, it, vi } from "vitest";

// Every terminal pane of the workbench is told to the host as it opens and closes.

const dock = vi.hoisted(() => ({ panels: [] as { id: string; title: string; params: Record<string, unknown>; view: { contentComponent: string } }[] }));
vi.mock("../../src/dock/dock", async () => {
  const { createStore } = await import("../../src/store/store");
  return { dockApi: () => ({ panels: dock.panels }), dockStore: createStore({ version: 0 }) };
});
vi.mock("../../src/tasks/extensionTerminals", () => ({ extensionShellOfPane: (id: string) => (id === "session-ext" ? "host-7" : undefined) }));

import { dockStore } from "../../src/dock/dock";
import { announceTerminals } from "../../src/tasks/terminalAnnouncer";

const pane = (id: string, component: string, params: Record<string, unknown>, title = id) => ({ id, title, params, view: { contentComponent: component } });
const changed = async () => {
  (dockStore as unknown as { set: (f: (s: { version: number }) => { version: number }) => void }).set((s) => ({ version: s.version + 1 }));
  await Promise.resolve();
};

describe("the workbench's terminals told to the host", () => {
  it("announces shell and pseudoterminal panes, not agents, and closes only its own shells", async () => {
    const sent: unknown[][] = [];
    dock.panels = [pane("session-1", "session", { kind: "shell" }, "Terminal"), pane("session-2", "session", { kind: "agent" }), pane("editor-1", "editor", {})];
    const stop = announceTerminals({ notify: (...a: unknown[]) => sent.push(a) });
    expect(sent).toEqual([["terminal.opened", { id: "pane:session-1", name: "Terminal" }]]);

    sent.length = 0;
    dock.panels = [...dock.panels, pane("session-3", "session", { kind: "shell" }, "Task - build"), pane("pty-1", "pty", { ptyId: "p9" }, "Task - count"), pane("session-ext", "session", { kind: "shell" }, "Ext")];
    await changed();
    expect(sent).toEqual([
      ["terminal.opened", { id: "pane:session-3", name: "Task - build" }],
      ["terminal.opened", { id: "p9", name: "Task - count" }],
      ["terminal.opened", { id: "host-7", name: "Ext" }],
    ]);

    sent.length = 0;
    await changed();
    expect(sent).toEqual([]);

    dock.panels = [pane("session-2", "session", { kind: "agent" })];
    await changed();
    expect(sent).toEqual([["terminal.closed", "pane:session-1", null], ["terminal.closed", "pane:session-3", null]]);

    sent.length = 0;
    stop();
    dock.panels = [pane("session-4", "session", { kind: "shell" })];
    await changed();
    expect(sent).toEqual([]);
  });
});
