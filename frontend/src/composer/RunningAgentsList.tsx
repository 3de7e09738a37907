import { Square } from "lucide-react";
import { useEffect, useRef } from "react";
import { useRenderAt } from "../ui/useRenderAt";
import { runningHeader, runningRowText, type RunningAgent } from "./runningAgents";
import { nextAgeChange } from "../base/format";

// The running agents of the workbench, over the composer: a row reveals the agent's pane, the square
// stops its process. Escape closes it and gives the message box the keyboard back.

interface Props {
  agents: readonly RunningAgent[];
  onReveal: (sessionId: number) => void;
  onStop: (sessionId: number) => void;
  onClose: () => void;
}

export function RunningAgentsList({ agents, onReveal, onStop, onClose }: Props) {
  const box = useRef<HTMLDivElement>(null);
  const now = Date.now();
  useRenderAt(agents.length ? Math.min(...agents.map((a) => nextAgeChange(a.startedMs, now))) : null);
  // The list takes the keyboard once, when it opens, so Escape reaches it even without a row.
  useEffect(() => {
    (box.current?.querySelector<HTMLElement>(".zv-running-agent") ?? box.current)?.focus();
  }, []);
  return (
    <div
      className="zv-composer-popover zv-running-agents"
      role="dialog"
      aria-label="Running agents"
      data-zuvo-over-page
      tabIndex={-1}
      ref={box}
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        onClose();
      }}
    >
      <strong>Running agents</strong>
      <p className="zv-running-agents-count">{runningHeader(agents.length)}</p>
      <ul className="zv-running-agents-list">
        {agents.map((agent) => (
          <li key={agent.sessionId} data-session-id={agent.sessionId}>
            <button type="button" className="zv-running-agent" title="Show this agent" onClick={() => onReveal(agent.sessionId)}>
              <span className="zv-running-agent-dot" style={{ background: agent.colour }} />
              <span className="zv-running-agent-title">{agent.title}</span>
              <span className="zv-running-agent-detail">{runningRowText(agent, now)}</span>
            </button>
            <button type="button" className="zv-icon-btn" title="Stop the process" aria-label={`Stop ${agent.title}`} onClick={() => onStop(agent.sessionId)}>
              <Square size={12} />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
