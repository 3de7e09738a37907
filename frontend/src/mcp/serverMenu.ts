import type { MenuItem } from "../ui/contextMenu";
import { enableServer, removeServer, restartServer, startServer, stopServer } from "./mcpStore";
import type { McpServer } from "../ipc/mcpTypes";
import { isActive } from "./mcpText";
import { openToolServerPane } from "./openServerPane";

// The server menu of the pane's "More actions" and of the section's rows.

export function serverMenu(server: McpServer): MenuItem[] {
  const active = isActive(server);
  return [
    active
      ? { label: "Stop Server", run: () => void stopServer(server.id) }
      : { label: "Start Server", disabled: !server.enabled, run: () => void startServer(server.id) },
    { label: "Restart Server", disabled: !(server.enabled && active), run: () => void restartServer(server.id) },
    "separator",
    { label: "Show Tools", run: () => openToolServerPane(server.id, "tools") },
    { label: "Show Configuration", run: () => openToolServerPane(server.id, "configuration") },
    { label: "Show Output", run: () => openToolServerPane(server.id, "output") },
    "separator",
    server.enabled
      ? { label: "Disable", run: () => void enableServer(server.id, false) }
      : { label: "Enable", run: () => void enableServer(server.id, true) },
    { label: "Remove Server…", danger: true, run: () => void removeServer(server) },
  ];
}
