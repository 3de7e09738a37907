import { Server } from "lucide-react";
import { openContextMenu } from "../ui/contextMenu";
import { FoldSection } from "../ui/FoldSection";
import { startServer, useMcp } from "./mcpStore";
import type { McpServer } from "../ipc/mcpTypes";
import { STATUS_LABELS, summaryLine, toolCountText } from "./mcpText";
import { StatusDot } from "./StatusDot";
import { openToolServerPane } from "./openServerPane";
import { serverMenu } from "./serverMenu";
import "./mcp.css";

// The "MCP Servers" section of the Extensions view, filtered by the view's search text.

export function serverMatches(server: McpServer, search: string): boolean {
  const text = search.trim().toLowerCase();
  if (text === "") return true;
  return [server.name, server.id, summaryLine(server)].some((field) => field.toLowerCase().includes(text));
}

function Row({ server }: { server: McpServer }) {
  const canStart = server.enabled && (server.status === "stopped" || server.status === "failed");
  return (
    <div
      className="zv-mcp-section-row"
      role="button"
      tabIndex={0}
      onClick={() => openToolServerPane(server.id)}
      onKeyDown={(e) => e.key === "Enter" && e.target === e.currentTarget && openToolServerPane(server.id)}
      onContextMenu={(e) => openContextMenu(e, serverMenu(server))}
    >
      <Server size={20} className={server.enabled ? "zv-mcp-icon" : "zv-mcp-icon zv-mcp-dimmed"} />
      <div className="zv-mcp-section-main">
        <div>
          <span className="zv-mcp-section-name">{server.name}</span>
          {server.info?.version && <span className="zv-mcp-faint"> {server.info.version}</span>}
        </div>
        <div className={server.error ? "zv-mcp-danger zv-mcp-ellipsis" : "zv-mcp-faint zv-mcp-ellipsis"}>{server.error ?? summaryLine(server)}</div>
        <div className="zv-mcp-faint">
          {!server.enabled && <span>Disabled ·</span>}
          <StatusDot server={server} /> {STATUS_LABELS[server.status]}
          {server.status === "running" && ` · ${toolCountText(server.toolCount)}`}
        </div>
      </div>
      <div className="zv-mcp-section-buttons" onClick={(e) => e.stopPropagation()}>
        {canStart && <button type="button" className="zv-btn" onClick={() => void startServer(server.id)}>Start</button>}
        <button type="button" className="zv-btn" onClick={() => openToolServerPane(server.id)}>Manage</button>
      </div>
    </div>
  );
}

export function McpServersSection({ search = "" }: { search?: string }) {
  const servers = useMcp((s) => s.servers);
  const shown = servers.filter((s) => serverMatches(s, search));
  if (search.trim() !== "" && shown.length === 0) return null;
  return (
    <FoldSection title="MCP Servers" count={shown.length} className="zv-mcp-section"
      actions={<button type="button" className="zv-btn" onClick={() => openToolServerPane(null)}>Add MCP Server…</button>}>
      {servers.length === 0 ? (
        <div className="zv-mcp-faint zv-mcp-section-note">
          No MCP servers yet.{" "}
          <button type="button" className="zv-mcp-link" onClick={() => openToolServerPane(null)}>Add one</button> to use its tools from ZUVOFORGE and its plugins.
        </div>
      ) : (
        shown.map((server) => <Row key={server.id} server={server} />)
      )}
    </FoldSection>
  );
}
