import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import { onSocketReconnect } from "../ipc/transport";
import { createStore, useStore } from "../store/store";
import { notify } from "../ui/notify";
import { untilMidSecond } from "../ui/secondGrid";
import { nextStatusChange } from "./statusDeadline";
import type { AgentInfo, ChatSessionInfo, SessionView } from "./types";

// The one live picture of the back end's terminal and chat sessions. Views read it; the shell
// refreshes it when the back end says "sessions-changed", after the event socket reconnects (events
// sent meanwhile are lost) and at the next moment a status moves with the clock. A list is
// replaced only when its JSON text changed.

export interface SessionsState {
  sessions: SessionView[];
  polledAt: number;
  agents: AgentInfo[] | null;
  detecting: boolean;
  stats: unknown;
}

export const sessionsStore = createStore<SessionsState>({ sessions: [], polledAt: 0, agents: null, detecting: false, stats: null });

export function chatToSession(chat: ChatSessionInfo): SessionView {
  return {
    id: chat.id,
    title: chat.title,
    program: chat.program,
    args: chat.args ?? [],
    cwd: chat.cwd,
    kind: "agent",
    agentId: chat.agentId,
    pid: chat.pid ?? null,
    startedMs: chat.startedMs,
    running: chat.running,
    exitCode: chat.exitCode ?? null,
    stoppedBy: chat.stoppedBy ?? null,
    endedMs: null,
    cols: 0,
    rows: 0,
    profileId: chat.profileId ?? null,
    conversationId: chat.conversationId ?? null,
    worktreeId: chat.worktreeId ?? null,
    lastInputMs: chat.lastInputMs ?? null,
    lastOutputMs: chat.lastOutputMs ?? null,
    lastOwnOutputMs: chat.lastOutputMs ?? null,
    hook: null,
    transport: "chat",
    chatState: chat.state,
  };
}

/** Set once the back end answers that it has no chat sessions service, so the poll stops asking. */
let chatsUnavailable = false;
let lastText = "[]";
const pollListeners = new Set<(sessions: SessionView[]) => void>();

/** Called after every applied refresh with the current list (the waiting detector and agent tracking listen here). */
export function onSessionsPolled(listener: (sessions: SessionView[]) => void): () => void {
  pollListeners.add(listener);
  return () => pollListeners.delete(listener);
}

function setSessions(sessions: SessionView[], polledAt: number): void {
  const text = JSON.stringify(sessions);
  if (text === lastText) sessionsStore.update({ polledAt });
  else {
    lastText = text;
    sessionsStore.update({ sessions, polledAt });
  }
}

/** One read of both lists; only `requestRefresh` runs it, one at a time, so answers land in order. */
async function refresh(): Promise<void> {
  const [terminals, chats] = await Promise.all([
    api.terminals.terminalList().then((list) => list as SessionView[], () => null),
    chatsUnavailable
      ? Promise.resolve([] as ChatSessionInfo[])
      : api.chat.agentChatList().then(
          (list) => (Array.isArray(list) ? (list as ChatSessionInfo[]) : []),
          (error) => {
            if (isUnhandledCommand(error, "agent_chat_list")) chatsUnavailable = true;
            return [] as ChatSessionInfo[];
          },
        ),
  ]);
  if (!Array.isArray(terminals)) return;
  const merged = [...terminals, ...chats.map(chatToSession)].sort((a, b) => a.id - b.id);
  setSessions(merged, Date.now());
  scheduleStatusRefresh();
  for (const listener of [...pollListeners]) listener(sessionsStore.get().sessions);
}

let statusTimer: ReturnType<typeof setTimeout> | null = null;
let watching = false;

/** One timer, at the next moment a status moves with the clock; none while nothing is active. */
function scheduleStatusRefresh(): void {
  if (statusTimer) clearTimeout(statusTimer);
  statusTimer = null;
  if (!watching) return;
  const now = Date.now();
  const at = nextStatusChange(sessionsStore.get().sessions, now);
  if (at !== null) statusTimer = setTimeout(() => void requestRefresh(), at - now);
}

let inFlight: Promise<void> | null = null;
let again = false;

/** A refresh asked for while one runs runs once more after it, so a burst of events costs two. */
function requestRefresh(): Promise<void> {
  if (inFlight) {
    again = true;
    return inFlight;
  }
  const run = (async () => {
    try {
      do {
        again = false;
        await refresh();
      } while (again);
    } finally {
      inFlight = null;
    }
  })();
  inFlight = run;
  return run;
}

let detection: Promise<AgentInfo[] | null> | null = null;

/** The framework's answer for a command name that this build does not handle. */
export function isUnhandledCommand(error: unknown, name: string): boolean {
  return typeof error === "string" && error === `Command ${name} not found`;
}

async function detectAgents(force = false): Promise<AgentInfo[] | null> {
  const stored = sessionsStore.get().agents;
  if (stored && !force) return stored;
  if (detection && !force) return detection;
  sessionsStore.update({ detecting: true });
  const run: Promise<AgentInfo[] | null> = api.agents
    .agentsDetect({ refresh: force })
    .then((list) => (Array.isArray(list) ? (list as AgentInfo[]) : []))
    .catch((error) => {
      // A build without agent detection leaves the list unknown rather than empty.
      if (isUnhandledCommand(error, "agents_detect")) return null;
      notify("error", `Agent detection failed: ${errorMessage(error)}`);
      return [] as AgentInfo[];
    })
    .then((agents) => {
      if (detection === run) detection = null;
      sessionsStore.update({ agents, detecting: false });
      return agents;
    });
  detection = run;
  return run;
}

let statsSequence = 0;
let statsApplied = 0;
let statsText = "null";

/** `periodic`: the answer waits for the middle of the wall clock's second, away from the live durations' frames. */
async function refreshStats(periodic = false): Promise<void> {
  const sequence = ++statsSequence;
  try {
    const stats = await api.core.systemStats();
    if (periodic) await untilMidSecond();
    if (sequence < statsApplied) return;
    statsApplied = sequence;
    const text = JSON.stringify(stats);
    if (text === statsText) return;
    statsText = text;
    sessionsStore.update({ stats });
  } catch {
    // The previous figures stay until the next answer.
  }
}

function upsert(session: SessionView): void {
  const list = sessionsStore.get().sessions;
  const at = list.findIndex((s) => s.id === session.id);
  const next = at >= 0 ? list.map((s, i) => (i === at ? session : s)) : [...list, session].sort((a, b) => a.id - b.id);
  setSessions(next, sessionsStore.get().polledAt);
}

function markExited(id: number, code: number | null): void {
  const list = sessionsStore.get().sessions;
  if (!list.some((s) => s.id === id)) return;
  setSessions(list.map((s) => (s.id === id ? { ...s, running: false, exitCode: code, endedMs: Date.now() } : s)), sessionsStore.get().polledAt);
}

function findSession(id: number | null | undefined): SessionView | undefined {
  return id == null ? undefined : sessionsStore.get().sessions.find((s) => s.id === id);
}

/**
 * `useSessions(select)` subscribes a view to a slice; the operations hang off the same name:
 * `useSessions.refresh()`, `useSessions.detectAgents(force)`, `useSessions.get()`.
 */
export const useSessions = Object.assign(<S>(select: (s: SessionsState) => S): S => useStore(sessionsStore, select), {
  get: () => sessionsStore.get(),
  subscribe: (listener: () => void) => sessionsStore.subscribe(listener),
  refresh: requestRefresh,
  detectAgents,
  refreshStats,
  upsert,
  markExited,
  find: findSession,
});

/**
 * Machine figures are a reading, not a change the back end announces: read every few seconds while
 * the page is seen, and shown in the middle of a second (untilMidSecond).
 */
const STATS_MS = 3000;

/** Started once by the shell: the session list follows the back end's events; statistics are read; agents detected once. */
export function startSessionWatch(): () => void {
  watching = true;
  const offs = [
    listen("sessions-changed", () => void requestRefresh()),
    // An agent's hook call changes its record without a change of the list's sessions.
    listen("agent-hook", () => void requestRefresh()),
  ];
  const stopReconnect = onSocketReconnect(() => void requestRefresh());
  void requestRefresh();
  void refreshStats();
  void detectAgents(false);
  const stats = setInterval(() => {
    if (!document.hidden) void refreshStats(true);
  }, STATS_MS);
  return () => {
    watching = false;
    scheduleStatusRefresh();
    stopReconnect();
    clearInterval(stats);
    for (const off of offs) void off.then((stop) => stop());
  };
}

/** Stop and remove go to the command of the session's transport. */
export function stopSession(session: Pick<SessionView, "id" | "transport">): Promise<unknown> {
  return session.transport === "chat" ? api.chat.agentChatStop({ id: session.id }) : api.terminals.terminalKill({ id: session.id });
}

export function removeSession(session: Pick<SessionView, "id" | "transport">): Promise<unknown> {
  return session.transport === "chat" ? api.chat.agentChatRemove({ id: session.id }) : api.terminals.terminalRemove({ id: session.id });
}

/** For tests: forget the poll bookkeeping. */
export function resetSessionsForTests(): void {
  if (statusTimer) clearTimeout(statusTimer);
  statusTimer = null;
  watching = false;
  inFlight = null;
  again = false;
  chatsUnavailable = false;
  lastText = "[]";
  statsText = "null";
  detection = null;
  sessionsStore.set({ sessions: [], polledAt: 0, agents: null, detecting: false, stats: null });
}
