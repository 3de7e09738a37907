import type { RunningAgent } from "../composer/runningAgents";
import { lastFolderName, type AgentRecord } from "../sessions/activityTimeline";
import type { SessionView } from "../sessions/types";
import { sessionTitle } from "../sessions/revealSession";
import { engineColour } from "../sessions/engineColour";
import { statusBadge } from "./sessionHeader";

// The composer's running agents list, read from the session list and the agent records. A running
// session is live here, so its label is the one its pane's header shows.

const LIVE = { kind: "live" } as const;

export function runningAgentRows(sessions: readonly SessionView[], records: Readonly<Record<number, AgentRecord>>, now: number): RunningAgent[] {
  return sessions
    .filter((s) => s.kind === "agent" && s.running)
    .map((s) => ({
      sessionId: s.id,
      agentId: s.agentId,
      title: sessionTitle(s),
      activity: statusBadge(LIVE, records[s.id], s, now).label,
      startedMs: s.startedMs,
      folder: s.cwd ? lastFolderName(s.cwd) : "",
      colour: engineColour("agent", s.agentId),
    }));
}
