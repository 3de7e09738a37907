import { describe, expect, it, vi } from "vitest";

// A stand-in for the docking component: panes by id, each closable; added panes are recorded.
function fakeDock() {
  const panes = new Map<string, { id: string; view: { contentComponent: string }; params: Record<string, unknown>; title: string; api: { close(): void } }>();
  const added: { component: string; params: Record<string, unknown>; title: string }[] = [];
  const noop = () => ({ dispose() {} });
  const api = {
    onDidAddPanel: noop, onDidRemovePanel: noop, onDidActiveGroupChange: noop, onDidLayoutChange: noop, onDidActivePanelChange: noop,
    onDidMaximizedGroupChange: noop, onDidLayoutFromJSON: noop,
    getEdgeGroup: () => undefined, hasMaximizedGroup: () => false, isEdgeGroupVisible: () => false,
    groups: [], get panels() { return [...panes.values()]; },
    getPanel: (id: string) => panes.get(id),
    addPanel: (options: { component: string; params: Record<string, unknown>; title: string }) => added.push(options),
  };
  const add = (id: string, type: string, title: string, params: Record<string, unknown> = {}) =>
    panes.set(id, { id, view: { contentComponent: type }, params, title, api: { close: () => panes.delete(id) } });
  return { api, add, panes, added };
}

async function setup() {
  vi.resetModules();
  const dock = await import("../../src/dock/dock");
  const close = await import("../../src/dock/paneClose");
  const types = await import("../../src/dock/paneTypes");
  types.registerPaneContent("editor", () => null);
  types.registerPaneContent("audit", () => null);
  const fake = fakeDock();
  dock.setDockApi(fake.api as never);
  return { dock, close, types, fake };
}

describe("the closed-pane history", () => {
  it("keeps what the user closes, not what a pane's question kept open, and reopens the newest first", async () => {
    const { dock, close, fake } = await setup();
    dock.setClosedHistoryKey("/a");
    fake.add("e1", "editor", "main.ts", { path: "/a/main.ts" });
    fake.add("x1", "audit", "Audit Log");
    close.registerPaneCloser("audit", async () => false);
    expect(await close.requestPaneClose("x1")).toBe(false);
    expect(dock.hasClosedPanes()).toBe(false);
    expect(await close.requestPaneClose("e1")).toBe(true);
    expect(fake.panes.has("e1")).toBe(false);
    expect(dock.hasClosedPanes()).toBe(true);
    dock.reopenClosedPane();
    expect(fake.added).toMatchObject([{ component: "editor", params: { path: "/a/main.ts" }, title: "main.ts" }]);
    expect(dock.hasClosedPanes()).toBe(false);
  });

  it("holds 30 panes per folder, the oldest pushed out, and each folder has its own", async () => {
    const { dock, close, fake } = await setup();
    dock.setClosedHistoryKey("/a");
    for (let i = 1; i <= 31; i++) {
      fake.add(`e${i}`, "editor", `f${i}`);
      await close.requestPaneClose(`e${i}`);
    }
    dock.setClosedHistoryKey("/b");
    expect(dock.hasClosedPanes()).toBe(false);
    dock.setClosedHistoryKey("/a");
    while (dock.hasClosedPanes()) dock.reopenClosedPane();
    expect(fake.added.map((a) => a.title)).toEqual(Array.from({ length: 30 }, (_, i) => `f${31 - i}`));
  });
});
