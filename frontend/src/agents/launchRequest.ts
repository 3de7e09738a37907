import type { AgentStart, AgentView } from "../services/agentLauncher";

// What a launch asks for: one agent, its folder, first message and launch settings.

export type { AgentView };

/** One agent to start, as every view asks for it through the launcher. */
export type LaunchRequest = AgentStart;

export type { Teammate } from "../services/teamStore";

