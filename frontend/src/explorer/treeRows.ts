import { baseName, parentPath, pathKey } from "../base/pathKeys";
import type { DirEntry } from "../ipc/types";
import type { TreeEdit, TreeState } from "../workspace/treeStore";

// The explorer's rows in display order. A folder's listing stays one span of its entries, cut only
// where an expanded folder or an inline rename sits, and a row is made when it is asked for: a
// folder of many thousand entries costs the rows that are drawn, not one object per entry. Folders
// that were never listed come back in `unlisted` so the view can queue their loads.

export type TreeRow =
  | { kind: "entry"; key: string; path: string; name: string; depth: number; isDir: boolean; isSymlink: boolean; isRoot: boolean }
  | { kind: "status"; key: string; depth: number; text: string; error: boolean }
  | { kind: "edit"; key: string; depth: number; edit: TreeEdit; isDir: boolean; initial: string };

type Segment =
  | { start: number; row: TreeRow }
  | { start: number; folder: string; entries: readonly DirEntry[]; from: number; to: number; depth: number };

// Where each path sits in a listing, made once per listing and only when some path is looked up.
const positions = new WeakMap<readonly DirEntry[], Map<string, number>>();

function positionIn(entries: readonly DirEntry[], key: string): number | undefined {
  let map = positions.get(entries);
  if (!map) {
    map = new Map(entries.map((e, i) => [pathKey(e.path), i]));
    positions.set(entries, map);
  }
  return map.get(key);
}

function entryRow(entry: DirEntry, depth: number): TreeRow {
  return { kind: "entry", key: pathKey(entry.path), path: entry.path, name: entry.name, depth, isDir: entry.kind === "dir", isSymlink: entry.isSymlink, isRoot: false };
}

export class TreeRowList {
  constructor(
    private readonly segments: readonly Segment[],
    readonly length: number,
  ) {}

  private segmentAt(index: number): Segment | undefined {
    let lo = 0;
    let hi = this.segments.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.segments[mid].start <= index) lo = mid;
      else hi = mid - 1;
    }
    return this.segments[lo];
  }

  at(index: number): TreeRow | undefined {
    if (index < 0 || index >= this.length) return undefined;
    const segment = this.segmentAt(index)!;
    return "row" in segment ? segment.row : entryRow(segment.entries[segment.from + index - segment.start], segment.depth);
  }

  slice(start: number, end: number): TreeRow[] {
    const rows: TreeRow[] = [];
    for (let i = Math.max(0, start); i < Math.min(end, this.length); i++) rows.push(this.at(i)!);
    return rows;
  }

  toArray(): TreeRow[] {
    return this.slice(0, this.length);
  }

  /** The row of the entry (or its rename row) with this key, or -1. */
  indexOfKey(key: string): number {
    const parent = parentPath(key);
    for (const segment of this.segments) {
      if ("row" in segment) {
        if ((segment.row.kind === "entry" && segment.row.key === key) || (segment.row.kind === "edit" && segment.row.key === `edit:${key}`)) return segment.start;
      } else if (segment.folder === parent) {
        const at = positionIn(segment.entries, key);
        if (at !== undefined && at >= segment.from && at < segment.to) return segment.start + at - segment.from;
      }
    }
    return -1;
  }

  indexOfEdit(): number {
    return this.segments.find((p) => "row" in p && p.row.kind === "edit")?.start ?? -1;
  }

  /** The nearest entry row from `index` on in the direction given, or null. */
  entryFrom(index: number, step: 1 | -1): Extract<TreeRow, { kind: "entry" }> | null {
    for (let i = index; i >= 0 && i < this.length; i += step) {
      const row = this.at(i)!;
      if (row.kind === "entry") return row;
    }
    return null;
  }
}

export interface TreeRows {
  rows: TreeRowList;
  unlisted: string[];
}

export function treeRows(state: TreeState): TreeRows {
  const segments: Segment[] = [];
  let length = 0;
  const unlisted: string[] = [];
  const roots = state.info?.roots.map(pathKey) ?? [];
  const edit = state.edit;
  const renamed = edit?.kind === "rename" ? pathKey(edit.path) : null;
  // The expanded folders and the renamed entry, by the folder they are listed in.
  const marked = new Map<string, string[]>();
  for (const key of [...Object.keys(state.expanded), ...(renamed ? [renamed] : [])]) {
    const parent = parentPath(key);
    marked.set(parent, [...(marked.get(parent) ?? []), key]);
  }
  const push = (row: TreeRow) => {
    segments.push({ start: length, row });
    length += 1;
  };
  const span = (folder: string, entries: readonly DirEntry[], from: number, to: number, depth: number) => {
    if (to <= from) return;
    segments.push({ start: length, folder, entries, from, to, depth });
    length += to - from;
  };

  const content = (folder: string, depth: number) => {
    if (edit && edit.kind !== "rename" && pathKey(edit.parent) === folder)
      push({ kind: "edit", key: `edit:${folder}`, depth, edit, isDir: edit.kind === "new-folder", initial: "" });
    const record = state.dirs[folder];
    if (!record || (record.entries === null && !record.error)) {
      if (!record) unlisted.push(folder);
      push({ kind: "status", key: `status:${folder}`, depth, text: "Loading…", error: false });
      return;
    }
    if (record.error && record.entries === null) {
      push({ kind: "status", key: `status:${folder}`, depth, text: record.error, error: true });
      return;
    }
    const entries = record.entries ?? [];
    const cuts = [...new Set((marked.get(folder) ?? []).map((key) => positionIn(entries, key)).filter((at): at is number => at !== undefined))].sort((a, b) => a - b);
    let from = 0;
    for (const at of cuts) {
      span(folder, entries, from, at, depth);
      const entry = entries[at];
      const key = pathKey(entry.path);
      const isDir = entry.kind === "dir";
      if (key === renamed) push({ kind: "edit", key: `edit:${key}`, depth, edit: edit!, isDir, initial: entry.name });
      else push(entryRow(entry, depth));
      if (isDir && state.expanded[key]) content(key, depth + 1);
      from = at + 1;
    }
    span(folder, entries, from, entries.length, depth);
  };

  if (roots.length === 1) content(roots[0], 0);
  else
    for (const root of roots) {
      push({ kind: "entry", key: root, path: root, name: baseName(root), depth: 0, isDir: true, isSymlink: false, isRoot: true });
      if (state.expanded[root]) content(root, 1);
    }
  return { rows: new TreeRowList(segments, length), unlisted };
}
