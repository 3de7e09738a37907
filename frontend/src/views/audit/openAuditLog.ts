import { openPane, panelsOfType, revealPane } from "../../dock/dock";
import { registerPaneContent } from "../../dock/paneTypes";
import { AuditPane } from "./AuditPane";

registerPaneContent("audit", AuditPane);

/** The audit log is one pane: opening it again brings that pane forward. */
export function openAuditLog(): void {
  const existing = panelsOfType("audit")[0];
  if (existing) revealPane(existing.id);
  else openPane("audit", {}, "Audit Log", "tab");
}
