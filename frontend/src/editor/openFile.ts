import { findPanel, openPane, revealPane } from "../dock/dock";
import { paneTypeOffered } from "../dock/paneTypes";
import { notify } from "../ui/notify";

// Opens a file in the editor: an editor pane already showing it is brought forward.
export function openFileInEditor(path: string): boolean {
  const name = path.slice(path.lastIndexOf("/") + 1);
  if (!paneTypeOffered("editor")) {
    notify("info", `${name} cannot be opened: this build has no editor pane.`);
    return false;
  }
  const existing = findPanel("editor", (p) => p.path === path);
  if (existing) revealPane(existing.id);
  else openPane("editor", { path }, name, "tab");
  return true;
}
