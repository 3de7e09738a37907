import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../fixtures/fakeBridge";
import { initialUi } from "../../src/ui/useUi";
import { buildLayoutDocument } from "../../src/workspace/layoutDoc";

// The saved layout of a folder comes back when it opens, unless the user opened a pane meanwhile: a
// file clicked in the explorer as soon as it lists must not vanish under the restored panes.
const dock = vi.hoisted(() => ({ panes: 0, restored: [] as unknown[] }));
vi.mock("../../src/dock/dock", () => ({
  clearLayout: () => {
    dock.panes = 0;
  },
  dockStore: { get: () => ({ ready: true, panelCount: dock.panes, maximized: false, panelVisible: false, version: 0 }) },
  restoreLayout: (layout: unknown) => {
    dock.restored.push(layout);
    return null;
  },
  serializeLayout: () => ({ grid: { panels: Object.fromEntries(Array.from({ length: dock.panes }, (_, i) => [`p${i}`, {}])) } }),
  setClosedHistoryKey: () => {},
}));

async function setup(savedGrid: Parameters<typeof buildLayoutDocument>[0]) {
  vi.resetModules();
  dock.panes = 0;
  dock.restored = [];
  let releaseLoad: () => void = () => {};
  const loadAsked = new Promise<void>((asked) => {
    installFakeBridge(async (command) => {
      switch (command) {
        case "settings_get_user":
          return {};
        case "workspace_open":
          return { roots: ["/w"], name: "w" };
        case "workspace_trust_get":
          return { roots: ["/w"], state: "trusted" };
        case "workspace_session_load":
          asked();
          await new Promise<void>((release) => (releaseLoad = release));
          return JSON.stringify(buildLayoutDocument(savedGrid, [], initialUi));
        default:
          return null;
      }
    });
  });
  const workspace = await import("../../src/workspace/workspace");
  return { workspace, loadAsked, release: () => releaseLoad() };
}

describe("opening a folder with a saved layout", () => {
  const savedGrid = { grid: { panels: { saved: { contentComponent: "editor" } } } };

  it("restores it when nothing was opened meanwhile, and keeps a pane opened while it loads", async () => {
    for (const { openMeanwhile, restored } of [
      { openMeanwhile: false, restored: 1 },
      { openMeanwhile: true, restored: 0 },
    ]) {
      const t = await setup(savedGrid);
      const opening = t.workspace.openWorkspace(["/w"], { atStart: true });
      await t.loadAsked;
      if (openMeanwhile) dock.panes = 1;
      t.release();
      expect(await opening).not.toBeNull();
      expect(dock.restored, `opened meanwhile: ${openMeanwhile}`).toHaveLength(restored);
      expect(dock.panes).toBe(openMeanwhile ? 1 : 0);
    }
  });
});
