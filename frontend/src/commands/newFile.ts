import { parentPath, pathKey } from "../explorer/pathKeys";
import { workspaceTree } from "../explorer/treeStore";
import { uiStore } from "../ui/useUi";

// "New File…": the explorer shows, and a new-file entry starts in the selected folder (the folder
// of a selected file), else in the first root.

export function newFileFolder(): string | null {
  const { selection, dirs } = workspaceTree.get();
  if (selection === null) return workspaceTree.roots()[0] ?? null;
  if (workspaceTree.isRoot(selection)) return selection;
  const parent = parentPath(selection);
  const entry = dirs[parent]?.entries?.find((e) => pathKey(e.path) === selection);
  return entry?.kind === "dir" ? selection : parent;
}

export function startNewFile(): void {
  const parent = newFileFolder();
  if (!parent) return;
  uiStore.update({ sidebarVisible: true, sidebarView: "explorer" });
  void workspaceTree.expand(parent);
  workspaceTree.setEdit({ kind: "new-file", parent });
}
