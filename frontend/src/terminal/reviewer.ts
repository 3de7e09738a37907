import type { AgentInfo } from "../sessions/types";
import { firstRoot } from "../workspace/workspaceStore";
import { startAgents } from "../services/agentLauncher";
import type { SessionParams } from "../sessions/paneParams";

// The independent reviewer after a verified run: one more session of the pane's agent in the same
// folder, in plan mode when the agent has permission modes, with the review as its task.
export function openReviewer(params: SessionParams, agent: AgentInfo | null, task: string): Promise<void> {
  if (!params.agentId) return Promise.resolve();
  const name = agent?.name ?? params.agentId;
  return startAgents([{ agentId: params.agentId, name: `${name} reviewer`, role: "Review", cwd: params.cwd ?? firstRoot(), task, mode: agent?.modeArgs ? "plan" : null }]);
}
