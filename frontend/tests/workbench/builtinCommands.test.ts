import { createDockview } from "dockview";
import { describe, expect, it, vi } from "vitest";

vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: () => pending });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
import { builtinCommands } from "../../src/workbench/builtin";
import { CommandRegistry } from "../../src/commands/registry";
import { dockStore, setDockApi } from "../../src/dock/dock";
import { fileCommands } from "../../src/documents/fileCommands";
import { registerSideView } from "../../src/ui/sideViews";
import { workspaceStore } from "../../src/workspace/workspaceStore";
import { settingsRequest } from "../../src/settingsEditor/settingsPageStore";

// The default chords of the built-in commands that exist so far; the rest arrive with their views.
const DEFAULT_CHORDS: Record<string, string> = {
  "workbench.action.showCommands": "ctrl+shift+p", "workbench.action.showCommandsF1": "f1", "workbench.action.quickOpen": "ctrl+p",
  "workbench.action.gotoLine": "ctrl+g", "workbench.action.files.openFolder": "ctrl+o", "workbench.view.explorer": "ctrl+shift+e",
  "workbench.view.search": "ctrl+shift+f", "workbench.view.scm": "ctrl+shift+g", "workbench.view.extensions": "ctrl+shift+x",
  "workbench.action.toggleSidebarVisibility": "ctrl+b", "zuvo.rightDock.toggle": "ctrl+shift+b", "workbench.action.zoomIn": "ctrl+=",
  "workbench.action.zoomOut": "ctrl+-", "workbench.action.zoomReset": "ctrl+0", "workbench.action.zoomInShift": "ctrl+shift+=",
  "workbench.action.zoomInNumpad": "ctrl+numpad_add", "workbench.action.zoomOutNumpad": "ctrl+numpad_subtract", "workbench.action.zoomResetNumpad": "ctrl+numpad0",
  "zuvo.agent.launch": "ctrl+shift+a", "workbench.action.terminal.new": "ctrl+shift+`", "workbench.action.terminal.toggle": "ctrl+`",
  "workbench.action.togglePanel": "ctrl+j", "zuvo.pane.splitRight": "shift+alt+=", "zuvo.pane.splitDown": "shift+alt+-", "zuvo.pane.focusNext": "f6",
  "zuvo.pane.focusPrevious": "shift+f6", "zuvo.pane.maximize": "ctrl+shift+enter", "zuvo.pane.close": "ctrl+shift+w", "workbench.action.closeActiveEditor": "ctrl+w",
  "zuvo.pane.reopen": "ctrl+shift+t", "zuvo.layout.tidy": "ctrl+alt+t", "workbench.action.files.newUntitledFile": "ctrl+n",
  "workbench.action.openSettings": "ctrl+,", "workbench.view.debug": "ctrl+shift+d", "workbench.action.files.save": "ctrl+s",
  "workbench.actions.view.problems": "ctrl+shift+m",
};

describe("the built-in command table", () => {
  // The workbench's own commands together with the file commands the editor adds.
  const table = () => [...builtinCommands(), ...fileCommands()];
  const registry = new CommandRegistry();
  registry.register(table());

  it("binds the default chords and nothing else", () => {
    const bound = Object.fromEntries(registry.list().filter((c) => c.keybinding).map((c) => [c.id, registry.effectiveChord(c.id)]));
    expect(bound).toEqual(DEFAULT_CHORDS);
  });

  it("opens the settings with the search another view asks for, else unfiltered", async () => {
    await registry.runById("workbench.action.openSettings", undefined, "agents.");
    expect(settingsRequest.get().query).toBe("agents.");
    await registry.runById("workbench.action.openSettings");
    expect(settingsRequest.get().query).toBeNull();
  });

  it("has unique ids, every listed one with a category", () => {
    const ids = table().map((c) => c.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(registry.list().filter((c) => !c.hidden && !c.category).map((c) => c.id)).toEqual([]);
  });

  it("offers a side bar view only once that view exists, and folder commands only with a folder", () => {
    expect(registry.available("workbench.view.scm")).toBe(false);
    registerSideView("scm", () => null);
    expect(registry.available("workbench.view.scm")).toBe(true);

    workspaceStore.update({ info: null });
    const folderCommands = ["workbench.action.quickOpen", "workbench.action.files.newUntitledFile", "zuvo.pane.explorer", "workbench.action.closeFolder"];
    expect(folderCommands.filter((id) => registry.available(id))).toEqual([]);
    workspaceStore.update({ info: { roots: ["/w"], name: "w" } as never });
    expect(folderCommands.filter((id) => !registry.available(id))).toEqual([]);
    workspaceStore.update({ info: null });
  });
});

describe("pane commands run from a tab's menu", () => {
  it("close and maximize the tab's pane, not the active one", async () => {
    (globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
    const host = document.createElement("div");
    document.body.append(host);
    const dock = createDockview(host, { createComponent: () => ({ element: document.createElement("div"), init: () => undefined }) });
    dock.layout(1200, 800);
    setDockApi(dock);
    dockStore.update({ ready: true });
    try {
      for (const id of ["a", "b", "c"]) dock.addPanel({ id, component: "editor", title: id, position: id === "a" ? undefined : { referencePanel: "a", direction: "right" } });
      const registry = new CommandRegistry();
      registry.register(builtinCommands());
      expect(dock.activePanel?.id).toBe("c");

      expect(await registry.runById("zuvo.pane.maximize", { paneId: "a" })).toBe(true);
      expect(dock.hasMaximizedGroup()).toBe(true);
      expect(dock.activePanel?.id).toBe("a");
      dock.exitMaximizedGroup();

      dock.getPanel("c")!.api.setActive();
      expect(await registry.runById("zuvo.pane.close", { paneId: "b" })).toBe(true);
      expect(dock.panels.map((p) => p.id).sort()).toEqual(["a", "c"]);
    } finally {
      setDockApi(null);
      dock.dispose();
      host.remove();
    }
  });
});
