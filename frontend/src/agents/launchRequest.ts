import type { AgentProfile } from "../ipc/memoryTypes";
import type { SessionParams } from "../terminal/paneParams";

// What a launch asks for: one agent, its folder, first message and launch settings.

export type AgentView = "chat" | "terminal";

/** One agent to start: its engine and name, and the session pane settings it starts with. */
export type LaunchRequest = Partial<Pick<SessionParams, "resume" | "profileId" | "task" | "mode" | "effort" | "model" | "conversationId" | "fork" | "worktreeId">> & {
  agentId: string;
  name: string;
  role?: string | null;
  cwd: string | null;
  view?: AgentView;
};

/** A named agent of the team (a roster profile). */
export type Teammate = Pick<AgentProfile, "id" | "name" | "role" | "engine" | "brief" | "folder" | "model"> & Partial<AgentProfile>;

