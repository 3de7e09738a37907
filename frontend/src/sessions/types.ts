// Shapes of the session records the back end reports, as the front end reads them.

export type HookStateName = "working" | "asking" | "ready" | "failed";

export interface AgentHookState {
  state: HookStateName;
  sinceMs: number;
  event: string;
  atMs: number;
  doing: string | null;
  prompt: string | null;
  subagents: number;
  conversationId: string | null;
  permissionMode: string | null;
  lastReply: string | null;
  error: string | null;
  events: number;
}

export type LaunchOutcome = "sameSession" | "newWithHistory" | "newWithoutState";

export interface TerminalInfo {
  id: number;
  title: string;
  program: string;
  args: string[];
  cwd: string;
  kind: "agent" | "shell";
  agentId: string | null;
  pid: number | null;
  startedMs: number;
  running: boolean;
  exitCode: number | null;
  /** Set when the session was stopped on purpose: a phrase after "was stopped". */
  stoppedBy?: string | null;
  endedMs: number | null;
  cols: number;
  rows: number;
  profileId: number | null;
  conversationId: string | null;
  worktreeId: string | null;
  lastInputMs: number | null;
  lastOutputMs: number | null;
  lastOwnOutputMs: number | null;
  launchOutcome?: LaunchOutcome | null;
  hook: AgentHookState | null;
}

export type ChatState = "starting" | "idle" | "working" | "needsAnswer" | "exited";

export interface ChatSessionInfo {
  id: number;
  agentId: string;
  title: string;
  cwd: string;
  program: string;
  args: string[];
  pid: number | null;
  startedMs: number;
  running: boolean;
  exitCode: number | null;
  stoppedBy?: string | null;
  state: ChatState;
  conversationId: string | null;
  launchOutcome?: LaunchOutcome | null;
  lastOutputMs: number | null;
  lastInputMs: number | null;
  profileId: number | null;
  worktreeId: string | null;
}

/** One entry of the session list: a terminal session, or a chat session mapped into the same fields. */
export interface SessionView extends TerminalInfo {
  transport?: "chat";
  chatState?: ChatState;
}

export type ModeId = "manual" | "editAuto" | "plan" | "auto";
export type EffortId = "low" | "medium" | "high" | "xhigh" | "max";

export interface AgentFlagCheck {
  source: string;
  error: string | null;
  modesUnavailable: Partial<Record<ModeId, string | null>>;
  effortsUnavailable: Partial<Record<EffortId, string | null>>;
  effortsUnchecked: boolean;
  missing: unknown;
}

export interface AgentInfo {
  id: string;
  name: string;
  vendor: string;
  path: string | null;
  version: string | null;
  versionError: string | null;
  auth: "found" | "notFound" | "unknown";
  authDetail: string | null;
  resumeSupported: boolean;
  noninteractive: boolean;
  installHint: string | null;
  acceptsPrompt: boolean;
  acceptsBriefFlag: boolean;
  acceptsModel: boolean;
  modeArgs: Partial<Record<ModeId, string[]>> | null;
  planNote: string | null;
  effortArgs: Partial<Record<EffortId, string[]>> | null;
  resumeById: boolean;
  namesConversations: boolean;
  canFork: boolean;
  flagCheck: AgentFlagCheck | null;
}

export type { ComposerMessage, ComposerState, KestrixRun, PaneState, ScreenState } from "../ipc/composerTypes";
