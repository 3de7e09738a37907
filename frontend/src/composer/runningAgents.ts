import { formatAge } from "../base/format";

// The running agents list as text. The pane hands in the rows, read from the session list and the
// agent records, since the composer knows only its own pane.

export interface RunningAgent {
  sessionId: number;
  agentId: string | null;
  title: string;
  /** What the agent is doing, as the agent views label it. */
  activity: string;
  startedMs: number;
  /** The last part of its working folder; empty when it has none. */
  folder: string;
  /** The engine's colour for its dot. */
  colour: string;
}

export function runningHeader(count: number): string {
  return `${count} running ${count === 1 ? "agent" : "agents"} (exited and disconnected sessions are not counted)`;
}

export function runningRowText(agent: RunningAgent, now: number): string {
  return [`#${agent.sessionId}`, agent.agentId ?? "agent", agent.activity, formatAge(now - agent.startedMs), agent.folder].filter(Boolean).join(" · ");
}
