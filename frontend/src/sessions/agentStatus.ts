import type { ChatState, ScreenState, SessionView } from "./types";

// What an agent is doing, read from its session's timestamps, its hooks and its screen.

export type TerminalActivity = "working" | "waiting" | "idle" | "exited";
export type AgentStatus = "working" | "needs-you" | "ready" | "waiting" | "draft" | "idle" | "exited";

/** Own output this recent counts as working. */
export const WORKING_WINDOW_MS = 2500;

export const AGENT_STATUS_LABELS: Record<AgentStatus, { long: string; short: string; description: string }> = {
  working: { long: "Working", short: "Working", description: "The agent is working: its screen shows work in progress or it is producing output" },
  "needs-you": { long: "Needs your answer", short: "Needs you", description: "The agent is asking something in its terminal (a question or a permission prompt)" },
  ready: { long: "Ready", short: "Ready", description: "Back at its input prompt: it has finished and takes the next message" },
  waiting: { long: "Waiting for you", short: "Waiting", description: "Quiet after its own output; ZUVO cannot read this agent's prompt, so it has finished or is asking something" },
  draft: { long: "Unsent text", short: "Unsent", description: "Its prompt holds text typed in the terminal that was not sent" },
  idle: { long: "Idle", short: "Idle", description: "Quiet; you were the last to type or click in it" },
  exited: { long: "Exited", short: "Exited", description: "The process has ended" },
};

const HOOK_DESCRIPTIONS: Partial<Record<AgentStatus, string>> = {
  working: "Claude Code's hooks say its turn is running",
  "needs-you": "Claude Code's hooks say it is waiting for your answer in its terminal (a permission, a question or a plan)",
  ready: "Claude Code's hooks say its turn has ended: it takes the next message",
};

export function statusDescription(status: AgentStatus, viaHooks: boolean): string {
  return (viaHooks ? HOOK_DESCRIPTIONS[status] : undefined) ?? AGENT_STATUS_LABELS[status].description;
}

/** Statuses drawn in the warning colour in lists. */
export function needsAttention(status: AgentStatus): boolean {
  return status === "needs-you" || status === "waiting";
}

export const ACTIVITY_LABELS: Record<TerminalActivity, { label: string; tip: string }> = {
  working: { label: "Working", tip: "Producing output on its own right now" },
  waiting: { label: "Waiting for you", tip: "Went quiet after its own output since you last typed: it has finished or is asking you something" },
  idle: { label: "Idle", tip: "Quiet; you were the last to type or click in it" },
  exited: { label: "Exited", tip: "The process has ended" },
};

type ActivityInput = Pick<SessionView, "running" | "hook" | "lastInputMs" | "lastOwnOutputMs">;

export function classifyActivity(session: ActivityInput, now: number): TerminalActivity {
  if (!session.running) return "exited";
  const hook = session.hook;
  if (hook) {
    if (hook.state === "working") return "working";
    if (hook.state !== "asking" && session.lastInputMs !== null && session.lastInputMs > hook.atMs) return "idle";
    return "waiting";
  }
  const own = session.lastOwnOutputMs;
  if (own === null) return "idle";
  if (now - own <= WORKING_WINDOW_MS) return "working";
  if (session.lastInputMs === null || own > session.lastInputMs) return "waiting";
  return "idle";
}

/** When `classifyActivity` may next change with no new output or input: the end of the working window; null when only new events can change it. */
export function nextActivityChange(session: ActivityInput, now: number): number | null {
  if (!session.running || session.hook) return null;
  const own = session.lastOwnOutputMs;
  return own !== null && now - own <= WORKING_WINDOW_MS ? own + WORKING_WINDOW_MS + 1 : null;
}

type StatusInput = ActivityInput & Pick<SessionView, "transport">;

export function agentStatus(session: StatusInput, screen: ScreenState | null, now: number): AgentStatus {
  if (!session.running) return "exited";
  if (session.transport === "chat" && screen === "prompt") return "ready";
  const hook = session.transport === "chat" ? null : session.hook;
  if (hook) {
    if (screen === "dialog" || hook.state === "asking") return "needs-you";
    if (hook.state === "working") return "working";
    if (screen === "draft") return "draft";
    return "ready";
  }
  const activity = classifyActivity(session, now);
  switch (screen) {
    case "busy":
      return "working";
    case "dialog":
      return "needs-you";
    case "draft":
      return "draft";
    case "prompt":
      return activity === "working" ? "working" : "ready";
    default:
      return activity === "exited" ? "idle" : activity;
  }
}

/** The screen a chat session's state stands for. */
export function chatScreen(state: ChatState | undefined): ScreenState | null {
  if (state === "working" || state === "starting") return "busy";
  if (state === "needsAnswer") return "dialog";
  if (state === "idle") return "prompt";
  return null;
}

export const TASK_LIMIT = 140;
export const REPLY_LIMIT = 120;

/** White space collapsed; longer texts cut to the limit with an ellipsis. */
export function cutText(text: string, limit: number = TASK_LIMIT): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  const chars = [...collapsed];
  return chars.length > limit ? `${chars.slice(0, limit - 1).join("")}…` : collapsed;
}

export function formatDuration(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  if (total < 60) return `${total}s`;
  if (total < 3600) return `${Math.floor(total / 60)}m ${total % 60}s`;
  return `${Math.floor(total / 3600)}h ${Math.floor((total % 3600) / 60)}m`;
}
