import type { SessionParams } from "../sessions/paneParams";
import { firstRoot } from "../workspace/workspaceStore";
import { rememberEngine } from "./lastEngine";

// Views start agents (a reviewer, a move to another folder, a chat's teammate, a merge helper)
// through the launcher, which the agent views hand in at install, so its extension and trust checks
// run for every start.

export type AgentView = "chat" | "terminal";

/** One agent to start: its engine and name, and the session pane settings it starts with. */
export type AgentStart = Partial<Pick<SessionParams, "resume" | "profileId" | "task" | "mode" | "effort" | "model" | "conversationId" | "fork" | "worktreeId">> & {
  agentId: string;
  name: string;
  role?: string | null;
  cwd: string | null;
  view?: AgentView;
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

/** One agent of an engine in the first folder, remembered as the last engine used. */
export function quickLaunch(agent: { id: string; name: string }): Promise<void> {
  rememberEngine(agent.id);
  return startAgents([{ agentId: agent.id, name: agent.name, cwd: firstRoot() }]);
}
