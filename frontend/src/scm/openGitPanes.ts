import { baseName, pathKey } from "../base/pathKeys";
import { dockApi, findPanel, openPane, panelsOfType, revealPane } from "../dock/dock";

// Opening the git diff of a file (pane type "diff" with `path` and `staged`) and the merge pane of
// a conflicted file (pane type "merge").

function besideDocuments(): "tab" | "auto" {
  const active = dockApi()?.activePanel;
  const kind = active?.view.contentComponent;
  if (kind === "editor" || kind === "diff") return "tab";
  const other = [...panelsOfType("editor"), ...panelsOfType("diff")][0];
  if (!other) return "auto";
  other.api.setActive();
  return "tab";
}

/** The working tree against the index, or (staged) the index against HEAD; one pane per file and side. */
export function openDiff(path: string, staged: boolean): void {
  const key = pathKey(path);
  const existing = findPanel("diff", (p) => typeof p.path === "string" && pathKey(p.path) === key && p.staged === staged && !p.left);
  if (existing) return revealPane(existing.id);
  openPane("diff", { path, staged }, `${baseName(path)} ${staged ? "(staged)" : "(changes)"}`, besideDocuments());
}

export function openMergeEditor(path: string): void {
  const key = pathKey(path);
  const existing = findPanel("merge", (p) => typeof p.path === "string" && pathKey(p.path) === key);
  if (existing) return revealPane(existing.id);
  openPane("merge", { path }, `Merging ${baseName(path)}`, besideDocuments());
}

/** Whether a merge pane shows the file (its editors then offer no "Open in Merge Editor"). */
export function mergePaneOpen(path: string): boolean {
  const key = pathKey(path);
  return findPanel("merge", (p) => typeof p.path === "string" && pathKey(p.path) === key) !== undefined;
}
