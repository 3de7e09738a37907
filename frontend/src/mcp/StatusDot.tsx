import type { McpServer } from "../ipc/mcpTypes";
import { STATUS_DOTS } from "./mcpText";

export function StatusDot({ server }: { server: Pick<McpServer, "status"> }) {
  return <span className="zv-mcp-dot" data-dot={STATUS_DOTS[server.status]} aria-hidden="true" />;
}
