import { describe, expect, it, vi } from "vitest";
import { failure, installFakeBridge } from "../fixtures/fakeBridge";

// The open and close sequences against a fake native workspace that, like the real one, stores a
// layout for whichever folder is open when the save is processed.
async function setup(options: { slowFirstSave?: boolean } = {}) {
  vi.resetModules();
  let open: string | null = null;
  const saved = new Map<string, string>();
  let savesInFlight = 0;
  let savesSeen = 0;
  const savesPendingAtOpen: number[] = [];
  const bridge = installFakeBridge(async (command, args) => {
    switch (command) {
      case "settings_get_user":
        return {};
      case "workspace_open": {
        savesPendingAtOpen.push(savesInFlight);
        const path = (args.paths as string[])[0];
        if (path.includes("missing")) throw failure("NotFound", `not found: ${path}`);
        open = path;
        return { roots: [path], name: path.split("/").pop() };
      }
      case "workspace_close":
        open = null;
        return null;
      case "workspace_trust_get":
        return { roots: open ? [open] : [], state: "trusted" };
      case "workspace_session_load":
        return open ? (saved.get(open) ?? null) : null;
      case "workspace_session_save": {
        savesInFlight++;
        // The first save is held up on the native side (a busy database, say) for a while.
        const delay = options.slowFirstSave && savesSeen++ === 0 ? 60 : 0;
        await new Promise((resolve) => setTimeout(resolve, delay));
        savesInFlight--;
        if (open) saved.set(open, String(args.session));
        return null;
      }
      case "fs_read_text":
        throw failure("NotFound", "no folder settings");
      default:
        return null;
    }
  });
  const workspace = await import("../../src/workspace/workspace");
  const { workspaceStore } = await import("../../src/workspace/workspaceStore");
  const { uiStore, ui } = await import("../../src/ui/useUi");
  const { resolveDialog } = await import("../../src/ui/dialogs");
  const savedView = (root: string) => (saved.has(root) ? (JSON.parse(saved.get(root)!) as { rail: { view: string } }).rail.view : null);
  return { bridge, workspace, workspaceStore, uiStore, ui, resolveDialog, saved, savedView, savesPendingAtOpen, toasts: () => uiStore.get().toasts.map((t) => t.message) };
}

describe("switching folders", { timeout: 30_000 }, () => {
  it("waits for a save in flight, so the folder being left never has its layout stored under the next", async () => {
    const t = await setup({ slowFirstSave: true });
    await t.workspace.openWorkspace(["/a"]);
    t.ui.showSidebarView("search");
    const late = t.workspace.saveSession(); // the debounced save, still on its way when the switch starts
    t.uiStore.update({ sidebarView: "scm" });
    await t.workspace.openWorkspace(["/b"]);
    await late;
    expect(t.savesPendingAtOpen).toEqual([0, 0]);
    expect(t.savedView("/a")).toBe("scm");
    expect(t.savedView("/b")).toBeNull();
    await t.workspace.saveSession();
    expect(t.savedView("/b")).toBe("scm");
  });

  it("keeps the open folder when another cannot be opened, and when the unsaved-files question is cancelled", async () => {
    const t = await setup();
    await t.workspace.openWorkspace(["/a"]);
    expect(await t.workspace.openWorkspace(["/missing"])).toBeNull();
    expect(t.toasts()).toContain("Could not open folder: not found: /missing");
    expect(t.workspaceStore.get().info?.roots).toEqual(["/a"]);

    const off = t.workspace.addUnsavedGuard(async (action) => action !== "open another folder");
    const opensBefore = t.bridge.argsOf("workspace_open").length;
    expect(await t.workspace.openWorkspace(["/b"])).toBeNull();
    expect(t.bridge.argsOf("workspace_open")).toHaveLength(opensBefore);
    expect(t.workspaceStore.get().info?.roots).toEqual(["/a"]);
    off();
  });

  it("keeps a layout it cannot restore, saves nothing over it, and saves again once it is discarded", async () => {
    const t = await setup();
    t.saved.set("/a", "{broken");
    await t.workspace.openWorkspace(["/a"]);
    const dialog = t.uiStore.get().dialog;
    expect(dialog?.title).toBe("Saved layout not restored");
    expect(dialog?.kind === "confirm" && dialog.message).toMatch(/^The pane layout saved for this folder could not be restored: it is not valid JSON \(/);
    t.resolveDialog("keep");
    t.ui.showSidebarView("memory");
    await t.workspace.saveSession();
    expect(t.saved.get("/a")).toBe("{broken");

    await t.workspace.discardSavedLayout();
    expect(t.savedView("/a")).toBe("memory");
    expect(t.toasts()).toContain("The saved pane layout was discarded. The current layout is saved from now on.");
  });

  it("ignores a document of another version and leaves the side bars as they are", async () => {
    const t = await setup();
    t.saved.set("/a", JSON.stringify({ v: 1, rail: { view: "memory", width: 500 } }));
    t.uiStore.update({ sidebarView: "search", sidebarWidth: 300 });
    await t.workspace.openWorkspace(["/a"]);
    expect(t.uiStore.get().dialog).toBeNull();
    expect([t.uiStore.get().sidebarView, t.uiStore.get().sidebarWidth]).toEqual(["search", 300]);
  });
});
