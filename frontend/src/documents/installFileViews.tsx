import { lazy, Suspense, type ComponentType } from "react";
import { commands } from "../commands/registry";
import { dockApi, dockStore } from "../dock/dock";
import { registerPaneContent, type PaneProps } from "../dock/paneTypes";
import { ExplorerView } from "../explorer/ExplorerView";
import { isInside, pathKey } from "../base/pathKeys";
import { workspaceTree } from "../workspace/treeStore";
import { listen } from "../ipc/events";
import { registerSideView } from "../ui/sideViews";
import { addUnsavedGuard, onWorkspaceChanged } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { installDocPaneClosers } from "./closeDocPane";
import { confirmDiscardAll } from "./confirmDiscard";
import { fileCommands } from "./fileCommands";
import { keepPreviewOnEdit } from "./openFile";
import { releaseDocs } from "./paneDocs";
import { allDocs, handleDiskChange, saveOnFocusChange, setOnEdited } from "./registry";

// Wires the explorer, the documents and the file panes into the workbench: pane contents, the
// explorer side view, file-system changes, workspace switches and unsaved-work questions.

function lazyPane(load: () => Promise<{ default: ComponentType<PaneProps> }>): ComponentType<PaneProps> {
  const Lazy = lazy(load);
  return function LazyPane(props: PaneProps) {
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  };
}

/** A change under the watched roots: the tree follows, open documents check the disk. */
export function applyFsChanged(payload: { paths?: string[]; overflow?: boolean } | null): void {
  const overflow = payload?.overflow === true;
  const paths = Array.isArray(payload?.paths) ? payload.paths.filter((p): p is string => typeof p === "string") : [];
  void workspaceTree.refresh(overflow ? null : paths);
  for (const doc of allDocs()) if (overflow || paths.some((p) => isInside(doc.path, p))) void handleDiskChange(doc.path);
}

function syncExpanded(): void {
  let written: string[] = workspaceStore.get().expanded;
  workspaceTree.store.subscribe(() => {
    const list = workspaceTree.expandedList();
    if (list.length === written.length && list.every((p, i) => p === written[i])) return;
    written = list;
    workspaceStore.update({ expanded: list });
  });
  workspaceStore.subscribe(() => {
    const saved = workspaceStore.get().expanded;
    if (saved === written) return;
    written = saved;
    workspaceTree.setExpandedList(saved.map(pathKey));
  });
}

function releaseOnPaneClose(): void {
  let hooked: unknown = null;
  const hook = () => {
    const dock = dockApi();
    if (!dock || dock === hooked) return;
    hooked = dock;
    dock.onDidRemovePanel(() => queueMicrotask(() => releaseDocs()));
  };
  dockStore.subscribe(hook);
  hook();
}

let installed = false;

export function installFileViews(): void {
  if (installed) return;
  installed = true;
  registerPaneContent("editor", lazyPane(() => import("./EditorPane")));
  registerPaneContent("diff", lazyPane(() => import("../panes/compare/ComparePane")));
  registerPaneContent("output", lazyPane(() => import("../panes/output/OutputPane")));
  registerPaneContent("problems", lazyPane(() => import("./problems/ProblemsPane")));
  registerPaneContent("explorer", ExplorerView);
  registerSideView("explorer", ExplorerView);
  commands.register(fileCommands());

  workspaceTree.setInfo(workspaceStore.get().info);
  onWorkspaceChanged((info) => {
    releaseDocs({ discardDirty: true });
    workspaceTree.setInfo(info);
  });
  addUnsavedGuard(confirmDiscardAll);
  installDocPaneClosers();
  syncExpanded();
  releaseOnPaneClose();
  setOnEdited((doc) => keepPreviewOnEdit(doc.path));
  window.addEventListener("blur", () => saveOnFocusChange());
  void listen<{ paths?: string[]; overflow?: boolean }>("fs-changed", applyFsChanged);
}
