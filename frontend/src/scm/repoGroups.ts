import type { GitFileStatus, GitStatus } from "../ipc/types";

// How a repository's changed files fall into the view's sections, and what a row shows and does.

export type Section = "conflicts" | "staged" | "changes";

export interface RepoGroups {
  conflicts: GitFileStatus[];
  staged: GitFileStatus[];
  changes: GitFileStatus[];
}

/** A file staged and changed again is in both "staged" and "changes". */
export function repoGroups(files: readonly GitFileStatus[]): RepoGroups {
  return {
    conflicts: files.filter((f) => f.conflicted),
    staged: files.filter((f) => !f.untracked && !f.conflicted && f.index !== "."),
    changes: files.filter((f) => !f.conflicted && (f.untracked || f.worktree !== ".")),
  };
}

/** The status letter of a row in its section. */
export function rowLetter(file: GitFileStatus, section: Section): string {
  if (section === "staged") return file.index;
  if (file.untracked) return "U";
  if (file.conflicted) return "!";
  return file.worktree;
}

export type RowOpen = { kind: "merge" } | { kind: "file" } | { kind: "diff"; staged: boolean };

/** A click: the merge editor for a conflict, the file for an untracked or deleted one, else its diff. */
export function rowOpen(file: GitFileStatus, section: Section): RowOpen {
  if (file.conflicted && section !== "staged") return { kind: "merge" };
  if (file.untracked || (section !== "staged" && file.worktree === "D")) return { kind: "file" };
  return { kind: "diff", staged: section === "staged" };
}

/** "<branch>", "detached @ <7 of head or ?>" or "no branch". */
export function branchLabel(repo: GitStatus): string {
  if (repo.detached) return `detached @ ${repo.headOid ? repo.headOid.slice(0, 7) : "?"}`;
  return repo.branch ?? "no branch";
}

/** "Push failed: <message>" with a leading "git:" and blanks taken off the message. */
export function failureText(label: string, message: string): string {
  return `${label} failed: ${message.replace(/^\s*git:\s*/, "")}`;
}

export function discardQuestion(tracked: readonly string[], untracked: readonly string[], name: (path: string) => string): string {
  const all = [...tracked, ...untracked];
  let text = `Discard changes in ${all.length === 1 ? name(all[0]) : `${all.length} files`}?`;
  if (tracked.length > 0) text += "\nTracked files are restored to their staged/committed version.";
  if (untracked.length > 0) text += "\nUntracked files are moved to the Trash.";
  return text;
}
