import { findPanel, openPane, panelsOfType, revealPane } from "../dock/dock";

// The "extension" details pane: one already showing the id is focused, else the first one is
// reused, else a new one opens.

export function openDetailsPane(id: string, title: string): void {
  const showing = findPanel("extension", (params) => params.id === id);
  if (showing) {
    revealPane(showing.id);
    return;
  }
  const first = panelsOfType("extension")[0];
  if (first) {
    first.api.updateParameters({ ...(first.params ?? {}), id });
    first.api.setTitle(title);
    revealPane(first.id);
    return;
  }
  openPane("extension", { id }, title);
}
