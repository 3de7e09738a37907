import { X } from "lucide-react";
import { useState } from "react";
import { setRule, startServer, useMcp } from "./mcpStore";
import type { McpServer, McpTool } from "../ipc/mcpTypes";
import { DECISION_LABELS, rulesOfServer, toolTitle, verdictText } from "./mcpText";
import { RuleChooser } from "./RuleChooser";
import { RunForm } from "./RunForm";

// A server's tools with their rules, and the form to run each.

const NO_TOOLS: McpTool[] = [];

function ToolRow({ tool, open, toggle }: { tool: McpTool; open: boolean; toggle: () => void }) {
  const title = toolTitle(tool);
  const hints = tool.annotations ?? {};
  return (
    <div className="zv-mcp-tool" data-tool={tool.name}>
      <div className="zv-mcp-tool-row" role="button" tabIndex={0} title={open ? "Hide the form" : "Run this tool"} onClick={toggle}
        onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && e.target === e.currentTarget && (e.preventDefault(), toggle())}>
        <div className="zv-mcp-tool-main">
          <div className="zv-mcp-tool-title">
            <span>{title.text}</span>
            {title.titled && <span className="zv-mcp-mono zv-mcp-faint">{tool.name}</span>}
            {hints.readOnlyHint && <span className="zv-mcp-mark">read-only</span>}
            {hints.destructiveHint && <span className="zv-mcp-mark zv-mcp-danger">destructive</span>}
            {hints.openWorldHint && <span className="zv-mcp-mark">open world</span>}
          </div>
          {tool.description && <div className="zv-mcp-tool-desc">{tool.description}</div>}
        </div>
        <div className="zv-mcp-tool-side">
          <RuleChooser pattern={tool.fullName} label={`Rule for ${tool.fullName}`} />
          <span className="zv-mcp-verdict" data-decision={tool.verdict.decision}>{verdictText(tool.verdict)}</span>
        </div>
      </div>
      {open && <RunForm tool={tool} />}
    </div>
  );
}

export function ToolsTab({ server }: { server: McpServer }) {
  const tools = useMcp((s) => s.tools[server.id]);
  const rules = useMcp((s) => s.rules);
  const [open, setOpen] = useState<string | null>(null);

  if (server.status !== "running") {
    if (!server.enabled) return <div className="zv-mcp-empty">The server is disabled.</div>;
    if (server.status === "starting") return <div className="zv-mcp-empty">Starting the server…</div>;
    return (
      <div className="zv-mcp-empty">
        <div>Start the server to see the tools it offers.</div>
        <button type="button" className="zv-btn zv-btn-primary" onClick={() => void startServer(server.id)}>Start Server</button>
      </div>
    );
  }
  const all = `mcp__${server.id}__*`;
  const chips = rulesOfServer(rules, server.id, tools ?? NO_TOOLS);
  return (
    <div className="zv-mcp-tools">
      <div className="zv-mcp-box">
        <div className="zv-mcp-box-head">
          <span>Every tool of this server</span>
          <RuleChooser pattern={all} label="Rule for every tool of this server" />
        </div>
        <div className="zv-mcp-faint">
          When several rules match a call, Deny wins over Ask and Ask over Allow; a tool no rule matches asks. Running a tool yourself below counts as your approval; a plugin's call asks in a dialog. Read-only and destructive marks are the server's own claims and do not change a rule.
        </div>
        {chips.length > 0 && (
          <div className="zv-mcp-chips">
            {chips.map((rule) => (
              <span key={rule.pattern} className="zv-mcp-chip">
                <span className="zv-mcp-mono">{rule.pattern}</span>
                <span className="zv-mcp-decision" data-decision={rule.decision}>{DECISION_LABELS[rule.decision]}</span>
                <button type="button" className="zv-icon-btn" title="Remove rule" aria-label="Remove rule" onClick={() => void setRule(rule.pattern, null)}>
                  <X size={12} />
                </button>
              </span>
            ))}
          </div>
        )}
      </div>
      {tools === undefined && <div className="zv-mcp-empty">Loading tools…</div>}
      {tools !== undefined && tools.length === 0 && <div className="zv-mcp-empty">The server offers no tools.</div>}
      {tools?.map((tool) => (
        <ToolRow key={tool.name} tool={tool} open={open === tool.name} toggle={() => setOpen((o) => (o === tool.name ? null : tool.name))} />
      ))}
    </div>
  );
}
