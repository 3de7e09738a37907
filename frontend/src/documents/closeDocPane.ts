import { registerPaneCloser } from "../dock/paneClose";
import { pathKey } from "../base/pathKeys";
import { confirmCloseDoc } from "./confirmDiscard";
import { documentPanes, shownPaths } from "./paneDocs";
import { disposeDoc, getDoc, isDirty } from "./registry";

// Closing the last editor or compare pane of a document with unsaved edits asks first; a second
// pane on the same file closes without a question since the edits stay shown.

async function closeDocPane(pane: { id: string; params: Record<string, unknown> }): Promise<boolean> {
  const path = typeof pane.params.path === "string" && pane.params.path !== "" ? pane.params.path : null;
  if (!path || pane.params.staged === true) return true;
  const doc = getDoc(path);
  if (!doc || !isDirty(doc)) return true;
  const key = pathKey(path);
  const shownElsewhere = documentPanes().some((panel) => {
    const other = (panel.params as { path?: unknown } | undefined)?.path;
    return panel.id !== pane.id && typeof other === "string" && pathKey(other) === key;
  });
  if (shownElsewhere) return true;
  const answer = await confirmCloseDoc(doc);
  if (answer === "keep") return false;
  // "Don't Save": the document goes once its last pane has closed.
  if (answer === "discard") setTimeout(() => { if (!shownPaths().has(doc.key)) disposeDoc(doc); }, 0);
  return true;
}

export function installDocPaneClosers(): void {
  registerPaneCloser("editor", closeDocPane);
  registerPaneCloser("diff", closeDocPane);
}
