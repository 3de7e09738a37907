import { baseName, pathKey } from "../base/pathKeys";
import type { TreeEdit, TreeState } from "../workspace/treeStore";

// The explorer's rows, flattened from the tree in display order. Folders that were never listed
// come back in `unlisted` so the view can queue their loads.

export type TreeRow =
  | { kind: "entry"; key: string; path: string; name: string; depth: number; isDir: boolean; isSymlink: boolean; isRoot: boolean }
  | { kind: "status"; key: string; depth: number; text: string; error: boolean }
  | { kind: "edit"; key: string; depth: number; edit: TreeEdit; isDir: boolean; initial: string };

export interface TreeRows {
  rows: TreeRow[];
  unlisted: string[];
}

export function treeRows(state: TreeState): TreeRows {
  const rows: TreeRow[] = [];
  const unlisted: string[] = [];
  const roots = state.info?.roots.map(pathKey) ?? [];
  const edit = state.edit;

  const content = (folder: string, depth: number) => {
    if (edit && edit.kind !== "rename" && pathKey(edit.parent) === folder)
      rows.push({ kind: "edit", key: `edit:${folder}`, depth, edit, isDir: edit.kind === "new-folder", initial: "" });
    const record = state.dirs[folder];
    if (!record || (record.entries === null && !record.error)) {
      if (!record) unlisted.push(folder);
      rows.push({ kind: "status", key: `status:${folder}`, depth, text: "Loading…", error: false });
      return;
    }
    if (record.error && record.entries === null) {
      rows.push({ kind: "status", key: `status:${folder}`, depth, text: record.error, error: true });
      return;
    }
    for (const entry of record.entries ?? []) {
      const key = pathKey(entry.path);
      const isDir = entry.kind === "dir";
      if (edit?.kind === "rename" && pathKey(edit.path) === key) rows.push({ kind: "edit", key: `edit:${key}`, depth, edit, isDir, initial: entry.name });
      else rows.push({ kind: "entry", key, path: entry.path, name: entry.name, depth, isDir, isSymlink: entry.isSymlink, isRoot: false });
      if (isDir && state.expanded[key]) content(key, depth + 1);
    }
  };

  if (roots.length === 1) content(roots[0], 0);
  else
    for (const root of roots) {
      rows.push({ kind: "entry", key: root, path: root, name: baseName(root), depth: 0, isDir: true, isSymlink: false, isRoot: true });
      if (state.expanded[root]) content(root, 1);
    }
  return { rows, unlisted };
}
