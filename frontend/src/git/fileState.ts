import { isInside, pathKey } from "../base/pathKeys";
import type { GitFileStatus } from "../ipc/types";

// What a changed file is, for colours and badges: the first rule that holds wins.

export type FileState = "conflict" | "untracked" | "deleted" | "renamed" | "added" | "modified";

export function fileState(file: GitFileStatus): FileState {
  if (file.conflicted) return "conflict";
  if (file.untracked) return "untracked";
  if (file.index === "D" || file.worktree === "D") return "deleted";
  if (file.index === "R" || file.worktree === "R") return "renamed";
  if (file.index === "A") return "added";
  return "modified";
}

export const FILE_BADGE: Record<FileState, string> = { modified: "M", added: "A", deleted: "D", untracked: "U", conflict: "!", renamed: "R" };

/** A folder's state: "conflict" when any file under it is conflicted, else the first state found under it. */
export function folderState(decorations: ReadonlyMap<string, FileState>, folder: string): FileState | null {
  let first: FileState | null = null;
  const key = pathKey(folder);
  for (const [path, state] of decorations) {
    if (path === key || !isInside(path, key)) continue;
    if (state === "conflict") return "conflict";
    first ??= state;
  }
  return first;
}
