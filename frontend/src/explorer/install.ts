import { pathKey, isInside } from "../base/pathKeys";
import { allDocs, forgetEarlyReads, handleDiskChange } from "../documents/registry";
import { registerPaneContent } from "../dock/paneTypes";
import { listen } from "../ipc/events";
import { registerSideView } from "../ui/sideViews";
import { workspaceTree } from "../workspace/treeStore";
import { onWorkspaceChanged } from "../workspace/workspace";
import { workspaceStore } from "../workspace/workspaceStore";
import { ExplorerView } from "./ExplorerView";
import { once } from "../base/once";

// Wires the explorer into the workbench: its pane and side view, the tree following the workspace
// and the file system, and the expanded folders kept with the workspace.

/** A change under the watched roots: the tree follows, open documents check the disk. */
export function applyFsChanged(payload: { paths?: string[]; overflow?: boolean } | null): void {
  const overflow = payload?.overflow === true;
  const paths = Array.isArray(payload?.paths) ? payload.paths.filter((p): p is string => typeof p === "string") : [];
  void workspaceTree.refresh(overflow ? null : paths);
  forgetEarlyReads(overflow ? null : paths);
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

export const installExplorerViews = once((): void => {
  registerPaneContent("explorer", ExplorerView);
  registerSideView("explorer", ExplorerView);

  workspaceTree.setInfo(workspaceStore.get().info);
  onWorkspaceChanged((info) => workspaceTree.setInfo(info));
  syncExpanded();
  void listen<{ paths?: string[]; overflow?: boolean }>("fs-changed", applyFsChanged);
});
