import { ACTIVITY_LABELS, AGENT_STATUS_LABELS, classifyActivity, statusDescription } from "../sessions/agentStatus";
import type { AgentRecord } from "../sessions/activityTimeline";
import type { SessionView } from "../sessions/types";
import type { Phase } from "./paneTerminal";

// What a session pane's header says about its process.

export function phaseLabel(phase: Phase): string {
  switch (phase.kind) {
    case "starting":
      return "Starting";
    case "live":
      return "Running";
    case "exited":
      return phase.code === null ? "Exited" : `Exited (${phase.code})`;
    case "disconnected":
      return "Not running";
    case "error":
      return "Failed";
  }
}

export function statusBadge(phase: Phase, record: AgentRecord | undefined, session: SessionView | undefined, now: number): { label: string; tip: string; working: boolean } {
  if (record && record.status !== "exited" && phase.kind === "live") {
    const tip = statusDescription(record.status, record.viaHooks) + (record.doing ? `: ${record.doing}` : "");
    return { label: AGENT_STATUS_LABELS[record.status].long, tip, working: record.status === "working" };
  }
  if (session && session.kind === "agent" && phase.kind === "live") {
    const activity = classifyActivity(session, now);
    if (activity !== "exited") return { label: ACTIVITY_LABELS[activity].label, tip: ACTIVITY_LABELS[activity].tip, working: activity === "working" };
  }
  return { label: phaseLabel(phase), tip: "", working: false };
}
