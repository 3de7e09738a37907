import { findPanel, openPane, revealPane } from "../dock/dock";
import type { PluginManifest, PluginRecord } from "../ipc/types";
import { notify } from "../ui/notify";

// Opening a plugin's page: an open pane of the same plugin and page is focused, else a new one opens.

export function openPluginPane(plugin: PluginRecord & { manifest: PluginManifest }, paneId: string): void {
  const pane = plugin.manifest.contributes.panes.find((p) => p.id === paneId);
  if (!pane) {
    notify("warning", `${plugin.manifest.name} has no pane “${paneId}”.`);
    return;
  }
  const open = findPanel("plugin", (params) => params.plugin === plugin.id && params.pane === paneId);
  if (open) {
    revealPane(open.id);
    return;
  }
  openPane("plugin", { plugin: plugin.id, pane: paneId }, pane.title);
}
