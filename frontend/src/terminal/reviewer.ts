import { openPane } from "../dock/dock";
import type { AgentInfo } from "../sessions/types";
import { firstRoot } from "../workspace/workspaceStore";
import { newSessionParams, type SessionParams } from "./paneParams";

// The independent reviewer after a verified run: one more session of the pane's agent in the same
// folder, in plan mode when the agent has permission modes, with the review as its task.
export function openReviewer(params: SessionParams, agent: AgentInfo | null, task: string): void {
  const name = agent?.name ?? params.agentId ?? "Agent";
  const next = newSessionParams({ kind: "agent", agentId: params.agentId, cwd: params.cwd ?? firstRoot(), task, mode: agent?.modeArgs ? "plan" : null });
  openPane("session", next as unknown as Record<string, unknown>, `${name} reviewer · Review`, "auto");
}
