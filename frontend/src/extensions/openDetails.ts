import { dockApi, openPane, panelsOfType, revealPane } from "../dock/dock";
import type { AddOn } from "./addOn";

// Opening an add-on's details: the pane already showing it, else the first details pane reused,
// else a new one.

export function openAddOnDetails(addOn: AddOn): void {
  const params = { id: addOn.id, ...(addOn.extId ? { extId: addOn.extId } : {}) };
  const title = `Extension: ${addOn.name}`;
  const panes = panelsOfType("extension");
  const showing = panes.find((p) => (p.params as { id?: string } | undefined)?.id === addOn.id);
  if (showing) {
    revealPane(showing.id);
    return;
  }
  const reused = panes[0];
  if (reused) {
    const panel = dockApi()?.getPanel(reused.id);
    panel?.api.updateParameters(params);
    panel?.api.setTitle(title);
    revealPane(reused.id);
    return;
  }
  openPane("extension", params, title, "tab");
}
