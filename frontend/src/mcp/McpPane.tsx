import { MoreHorizontal, Server } from "lucide-react";
import { useEffect } from "react";
import type { PaneProps } from "../dock/paneTypes";
import { openMenuAt } from "../ui/contextMenu";
import { ConfigForm } from "./ConfigForm";
import { restartServer, startServer, stopServer, useMcp } from "./mcpStore";
import type { McpServer } from "../ipc/mcpTypes";
import { isActive, statusLabel, summaryLine, toolCountText } from "./mcpText";
import { serverPaneTitle, setServerPaneParams, setServerPaneTitle, type ServerTab } from "./openServerPane";
import { OutputTab } from "./OutputTab";
import { serverMenu } from "./serverMenu";
import { StatusDot } from "./StatusDot";
import { ToolsTab } from "./ToolsTab";
import "./mcp.css";

// The pane of one tool server (type "mcp"): its header and the Tools, Configuration and Output tabs.

const TABS: { id: ServerTab; label: string }[] = [
  { id: "tools", label: "Tools" },
  { id: "configuration", label: "Configuration" },
  { id: "output", label: "Output" },
];

function Header({ server }: { server: McpServer }) {
  const active = isActive(server);
  return (
    <div className="zv-mcp-head">
      <Server size={28} className="zv-mcp-icon" />
      <div className="zv-mcp-head-text">
        <div className="zv-mcp-head-line">
          <h2>{server.name}</h2>
          {server.info?.version && <span className="zv-mcp-faint">v{server.info.version}</span>}
          <span className="zv-mcp-status" data-status={server.status}>
            <StatusDot server={server} /> {statusLabel(server)}
          </span>
          <span className="zv-mcp-faint">{server.transport === "stdio" ? "Command (stdio)" : "Streamable HTTP"}</span>
          {server.status === "running" && <span className="zv-mcp-faint">{toolCountText(server.toolCount)}</span>}
        </div>
        <div className="zv-mcp-summary zv-mcp-mono zv-selectable" title={summaryLine(server)}>{summaryLine(server)}</div>
        {server.error && <div className="zv-mcp-danger zv-selectable">{server.error}</div>}
      </div>
      <div className="zv-mcp-head-buttons">
        {active ? (
          <button type="button" className="zv-btn" onClick={() => void stopServer(server.id)}>Stop</button>
        ) : (
          <button type="button" className="zv-btn zv-btn-primary" disabled={!server.enabled} onClick={() => void startServer(server.id)}>Start</button>
        )}
        <button type="button" className="zv-btn" disabled={!(server.enabled && active)} onClick={() => void restartServer(server.id)}>Restart</button>
        <button
          type="button"
          className="zv-icon-btn"
          title="More actions"
          aria-label="More actions"
          onClick={(e) => {
            const box = e.currentTarget.getBoundingClientRect();
            openMenuAt(box.left, box.bottom, serverMenu(server), { anchor: e.currentTarget });
          }}
        >
          <MoreHorizontal size={16} />
        </button>
      </div>
    </div>
  );
}

function NewServer({ paneId }: { paneId: string }) {
  return (
    <div className="zv-mcp-pane">
      <div className="zv-mcp-page">
        <h2>Add an MCP Server</h2>
        <p className="zv-mcp-faint">
          ZUVOFORGE starts a command that speaks the Model Context Protocol over stdio, or connects to a server's streamable HTTP endpoint. Its tools then appear here; each call goes through the permission rules.
        </p>
        <ConfigForm server={null} onCreated={(id) => setServerPaneParams(paneId, { serverId: id, tab: "tools" })} />
      </div>
    </div>
  );
}

export default function McpPane({ id, params }: PaneProps) {
  const serverId = typeof params.serverId === "string" ? params.serverId : null;
  const tab: ServerTab = params.tab === "configuration" || params.tab === "output" ? params.tab : "tools";
  const server = useMcp((s) => (serverId ? s.servers.find((x) => x.id === serverId) : undefined));
  const loaded = useMcp((s) => s.loaded);
  const name = server?.name;
  useEffect(() => {
    if (name !== undefined) setServerPaneTitle(id, serverPaneTitle(name));
  }, [id, name]);

  if (serverId === null) return <NewServer paneId={id} />;
  if (!server) {
    return <div className="zv-mcp-pane zv-mcp-empty">{loaded ? `There is no MCP server “${serverId}”. It may have been removed.` : "Loading…"}</div>;
  }
  return (
    <div className="zv-mcp-pane">
      <div className="zv-mcp-page">
        <Header server={server} />
        <div className="zv-mcp-tabs" role="tablist">
          {TABS.map((t) => (
            <button key={t.id} type="button" role="tab" aria-selected={tab === t.id} className="zv-mcp-tab" onClick={() => setServerPaneParams(id, { tab: t.id })}>
              {t.label}
            </button>
          ))}
        </div>
        {tab === "tools" && <ToolsTab server={server} />}
        {tab === "configuration" && <ConfigForm key={server.id} server={server} />}
        {tab === "output" && <OutputTab serverId={server.id} />}
      </div>
    </div>
  );
}
