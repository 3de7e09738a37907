import { History } from "lucide-react";
import type { ReactNode } from "react";
import type { ScreenState } from "../ipc/composerTypes";
import { Since } from "../ui/useNow";
import { agentCountText, statusText } from "./statusLine";

// The line under the composer's toolbar: what sending does now, the notice, the agent's running
// time, the running agents (opens their list) and the history toggle.

interface Props {
  live: boolean;
  screen: ScreenState | null;
  notice: ReactNode;
  /** When this pane's agent started; null when not known. */
  startedMs: number | null;
  /** How many agents run in the workbench; null when the pane does not say. */
  runningCount: number | null;
  agentsOpen: boolean;
  onAgents: () => void;
  historyCount: number;
  historyShown: boolean;
  onHistory: () => void;
}

export function StatusLine(props: Props) {
  const { live, screen, notice, startedMs, runningCount, agentsOpen, onAgents, historyCount, historyShown, onHistory } = props;
  return (
    <div className="zv-composer-bar zv-composer-status" data-testid="composer-status">
      <span className="zv-composer-status-text" data-screen={live ? (screen ?? "unknown") : "stopped"}>
        {statusText(live, screen)}
      </span>
      {notice}
      <span className="zv-session-spacer" />
      {live && startedMs !== null && (
        <span className="zv-composer-age" title="Time since this agent started">
          <Since at={startedMs} />
        </span>
      )}
      {runningCount !== null && (
        <button type="button" className="zv-composer-link zv-composer-agents" title="Running agents" aria-expanded={agentsOpen} onClick={onAgents}>
          {agentCountText(runningCount)}
        </button>
      )}
      <button type="button" className="zv-composer-link zv-composer-history-toggle" title="Sent and cancelled messages" aria-expanded={historyShown} onClick={onHistory}>
        <History size={12} />
        {historyCount > 0 ? `History (${historyCount})` : "History"}
      </button>
    </div>
  );
}
