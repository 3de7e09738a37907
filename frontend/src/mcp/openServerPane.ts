import { dockApi, openPane, panelsOfType, revealPane } from "../dock/dock";
import { pick } from "../ui/dialogs";
import { mcpStore, serverById } from "./mcpStore";
import { STATUS_LABELS, summaryLine } from "./mcpText";

// Opening a server's pane, and the picker of "List Servers".

export type ServerTab = "tools" | "configuration" | "output";

export function serverPaneTitle(name: string | null): string {
  return name === null ? "New MCP Server" : `MCP: ${name}`;
}

/** Focuses the server's open pane (on `tab` when given), else opens one. */
export function openToolServerPane(serverId: string | null, tab?: ServerTab): void {
  const existing = panelsOfType("mcp").find((p) => ((p.params ?? {}) as { serverId?: string | null }).serverId === serverId && serverId !== null);
  if (existing) {
    if (tab) existing.api.updateParameters({ ...(existing.params ?? {}), tab });
    revealPane(existing.id);
    return;
  }
  const server = serverById(serverId);
  openPane("mcp", { serverId, tab: tab ?? "tools" }, serverPaneTitle(server ? server.name : serverId === null ? null : serverId), "tab");
}

export function setServerPaneParams(paneId: string, patch: { serverId?: string | null; tab?: ServerTab }): void {
  const panel = dockApi()?.getPanel(paneId);
  panel?.api.updateParameters({ ...(panel.params ?? {}), ...patch });
}

export function setServerPaneTitle(paneId: string, title: string): void {
  const panel = dockApi()?.getPanel(paneId);
  if (panel && panel.title !== title) panel.api.setTitle(title);
}

const ADD_ID = "\u0000add";

export async function pickServer(): Promise<void> {
  const servers = mcpStore.get().servers;
  const items = [
    ...servers.map((s) => ({ id: s.id, label: s.name, detail: `${STATUS_LABELS[s.status]} · ${summaryLine(s)}` })),
    { id: ADD_ID, label: "Add Server…", detail: "a command (stdio) or a streamable HTTP endpoint" },
  ];
  const placeholder = servers.length === 0 ? "No MCP servers yet" : "Pick a server to open its page";
  const chosen = await pick(items, placeholder, { title: "MCP Servers" });
  if (!chosen) return;
  openToolServerPane(chosen.id === ADD_ID ? null : chosen.id);
}
