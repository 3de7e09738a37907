// What a launch asks for: one agent, its folder, first message and launch settings.

export type AgentView = "chat" | "terminal";

export interface LaunchRequest {
  agentId: string;
  name: string;
  role?: string | null;
  cwd: string | null;
  resume?: boolean;
  profileId?: string | null;
  task?: string | null;
  mode?: string | null;
  effort?: string | null;
  model?: string | null;
  conversationId?: string | null;
  fork?: boolean;
  worktreeId?: string | null;
  view?: AgentView;
}

/** A named agent of the team (a roster profile). */
export interface Teammate {
  id: string;
  name: string;
  role: string;
  engine: string;
  brief: string;
  folder: string;
  model: string | null;
}

