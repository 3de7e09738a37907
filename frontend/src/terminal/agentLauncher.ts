import type { SessionParams } from "./paneParams";

// Agent panes start further agents (a reviewer, a move to another folder) through the launcher,
// which lives above the terminal and hands its start function in, so its extension and trust checks
// run for these starts too.

export type AgentStart = Partial<Pick<SessionParams, "profileId" | "task" | "mode" | "effort" | "model" | "resume" | "conversationId" | "fork" | "worktreeId">> & {
  agentId: string;
  name: string;
  role?: string | null;
  cwd: string | null;
};

type Launcher = (requests: AgentStart[]) => Promise<void>;

let launcher: Launcher | null = null;

export function registerAgentLauncher(start: Launcher): void {
  launcher = start;
}

export function startAgents(requests: AgentStart[]): Promise<void> {
  if (!launcher) return Promise.reject(new Error("Agents cannot be started before the workbench has loaded."));
  return launcher(requests);
}
