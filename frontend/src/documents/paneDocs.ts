import type { IDockviewPanel } from "dockview";
import { dockApi, panelsOfType } from "../dock/dock";
import { baseName, isInside, pathKey, rebasePath } from "../base/pathKeys";
import { getDoc, isDirty, releaseUnreferenced } from "./registry";

// The editor, compare and merge panes as the documents see them: which paths are shown, and the panes
// that follow a rename or go away with a deleted file.

const pathOf = (panel: IDockviewPanel) => {
  const path = (panel.params as { path?: unknown } | undefined)?.path;
  return typeof path === "string" && path !== "" ? path : null;
};

export function documentPanes(): IDockviewPanel[] {
  return [...panelsOfType("editor"), ...panelsOfType("diff"), ...panelsOfType("merge")];
}

/** The path keys that some editor or diff pane shows. */
export function shownPaths(): Set<string> {
  const shown = new Set<string>();
  for (const panel of documentPanes()) {
    const path = pathOf(panel);
    if (path) shown.add(pathKey(path));
  }
  return shown;
}

export function releaseDocs(options: { discardDirty?: boolean } = {}): void {
  releaseUnreferenced(shownPaths(), options);
}

/** Panes at or under `from` take the matching path under `to`; titles follow. */
export function retargetPanes(from: string, to: string): void {
  for (const panel of documentPanes()) {
    const path = pathOf(panel);
    if (!path || !isInside(path, from)) continue;
    const next = rebasePath(path, from, to);
    panel.api.updateParameters({ ...(panel.params ?? {}), path: next });
    if (panel.view.contentComponent === "editor") panel.api.setTitle(baseName(next));
  }
}

/** Closes the panes at or under a deleted path, except those whose document has unsaved edits. */
export function closePanesUnder(path: string): void {
  for (const panel of documentPanes()) {
    const shown = pathOf(panel);
    if (!shown || !isInside(shown, path)) continue;
    const doc = getDoc(shown);
    if (doc && isDirty(doc)) continue;
    panel.api.close();
  }
  releaseDocs();
}

export function activeDocumentPath(): string | null {
  const panel = dockApi()?.activePanel;
  if (!panel || (panel.view.contentComponent !== "editor" && panel.view.contentComponent !== "diff")) return null;
  return pathOf(panel);
}
