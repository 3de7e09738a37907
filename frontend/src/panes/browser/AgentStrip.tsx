import { useState } from "react";
import { Bot } from "lucide-react";
import { setAgentStopped, useAgentPane, type PaneAgent } from "./agentBrowserStore";
import "./agentStrip.css";

// The row under a Browser pane's toolbar while an agent drives its page: who, what it does now,
// and the switch that takes the page back from it or gives it back.

const STRIP_TITLE =
  "An agent drives this page with ZUVOFORGE's browser tools. Agents browse in a profile of their own: they are not signed in where you are, and never type passwords or payment details.";

export function paneAgent(params: Record<string, unknown>): PaneAgent | null {
  const agent = params.agent as Partial<PaneAgent> | null | undefined;
  if (!agent || typeof agent !== "object" || typeof agent.name !== "string") return null;
  return { name: agent.name, session: typeof agent.session === "number" ? agent.session : null };
}

export function AgentStrip({ pane, agent }: { pane: string; agent: PaneAgent | null }) {
  const { record, loaded } = useAgentPane(pane);
  const [busy, setBusy] = useState(false);
  if (!record && !agent) return null;
  const name = record?.name ?? agent!.name;
  const state = !record
    ? loaded
      ? "Opened this page before ZUVOFORGE restarted"
      : "Uses this page"
    : record.stopped
      ? "Stopped: it can no longer use this page"
      : (record.doing ?? "Uses this page");
  const toggle = async () => {
    setBusy(true);
    try {
      await setAgentStopped(pane, !record!.stopped);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="zv-agent-strip" data-testid="agent-browser-strip" title={STRIP_TITLE}>
      <Bot size={14} aria-hidden="true" />
      <span className={`zv-agent-strip-name${record && !record.stopped ? " zv-agent-strip-live" : ""}`}>{name}</span>
      <span className="zv-agent-strip-doing" title={record && record.recent.length > 1 ? record.recent.join("\n") : undefined}>
        {state}
      </span>
      {record && (
        <button type="button" className="zv-btn zv-agent-strip-button" disabled={busy} onClick={() => void toggle()}>
          {record.stopped ? "Let it use the page" : "Stop agent"}
        </button>
      )}
    </div>
  );
}
