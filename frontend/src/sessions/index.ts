// The session picture that every agent view reads.
export { useSessions, sessionsStore, stopSession, removeSession, chatToSession, type SessionsState } from "./useSessions";
export { useAgentActivity, agentActivityStore, trackAgents, startAgentTracking, markRestarted, onAgentFinished, reportGitChangeCount, type AgentActivityState } from "./useAgentActivity";
export { agentStatus, classifyActivity, chatScreen, cutText, formatDuration, statusDescription, needsAttention, AGENT_STATUS_LABELS, ACTIVITY_LABELS, type AgentStatus, type TerminalActivity } from "./agentStatus";
export { ACTIVITY_KIND_LABELS, type ActivityEvent, type ActivityKind, type AgentRecord } from "./activityTimeline";
export { offerResume, resumeAll, useResumeOffers } from "./resumeOffer";
export type { AgentHookState, AgentInfo, ChatSessionInfo, ComposerState, PaneState, SessionView, TerminalInfo } from "./types";
