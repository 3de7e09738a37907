import { once } from "../base/once";
import { commands } from "../commands/registry";
import { lazyPane } from "../dock/lazyPane";
import { registerPaneContent } from "../dock/paneTypes";
import { openToolServerPane, pickServer } from "./openServerPane";

// Wires the tool server pane and its commands into the workbench.

export const installToolServers = once((): void => {
  registerPaneContent("mcp", lazyPane(() => import("./McpPane")));
  commands.register([
    { id: "zuvo.mcp.add", title: "Add Server…", category: "MCP", run: () => openToolServerPane(null) },
    { id: "zuvo.mcp.list", title: "List Servers", category: "MCP", run: () => pickServer() },
  ]);
});
