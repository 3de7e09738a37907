import { agentStatus, chatScreen, cutText, formatDuration, REPLY_LIMIT, type AgentStatus } from "./agentStatus";
import { endPhrase } from "./sessionEnd";
import type { ChatTurns } from "./chatTurns";
import type { ComposerMessage, PaneState, ScreenState, SessionView } from "./types";

// The per-agent record and the timeline events that one tracking pass derives from a session,
// its pane's composer state and the previous record. Pure, so the rules can be checked alone.

export type ActivityKind =
  | "started" | "restarted" | "working" | "finished" | "needs-you" | "sent" | "failed" | "exited"
  | "verify-passed" | "verify-failed" | "verify-running" | "git";

export const ACTIVITY_KIND_LABELS: Record<ActivityKind, string> = {
  started: "started",
  restarted: "restarted",
  working: "working",
  finished: "finished",
  "needs-you": "needs you",
  sent: "got a message",
  failed: "a message did not arrive",
  exited: "ended",
  "verify-passed": "check passed",
  "verify-failed": "check failed",
  "verify-running": "running a check",
  git: "changed the repository",
};

export interface ActivityEvent {
  id: number;
  at: number;
  kind: ActivityKind;
  text: string;
  sessionId: number | null;
  paneId: string | null;
  title: string;
  engine: string | null;
}

export type NewEvent = Omit<ActivityEvent, "id">;

export interface AgentRecord {
  sessionId: number;
  paneId: string | null;
  title: string;
  engine: string | null;
  cwd: string;
  status: AgentStatus;
  since: number;
  task: string | null;
  doing: string | null;
  subagents: number;
  viaHooks: boolean;
  lastMessageId: number;
  queued: number;
  hold: string | null;
  kestr: { phase: string; round: number; config: unknown; note: string | null } | null;
  exitCode: number | null;
  stoppedBy?: string | null;
  settled: boolean;
}

/** Start-up noise of an agent without hooks is not reported as a finished turn for this long. */
export const SETTLING_MS = 15000;

export interface TrackInput {
  session: SessionView;
  paneId: string | null;
  paneTitle: string | null;
  /** The pane's state, only while the session runs. */
  pane: PaneState | null;
  /** A chat session's conversation as its pane published it. */
  chat?: ChatTurns | null;
  now: number;
}

export function lastFolderName(path: string): string {
  const parts = path.split(/[\\/]+/).filter(Boolean);
  return parts[parts.length - 1] ?? path;
}

function screenOf(session: SessionView, pane: PaneState | null): ScreenState | null {
  if (session.transport === "chat") return chatScreen(session.chatState);
  const composer = pane?.composer;
  return composer && composer.sessionId === session.id ? (composer.screen?.state ?? null) : null;
}

function latestSentText(history: ComposerMessage[]): string | null {
  let latest: ComposerMessage | null = null;
  for (const m of history) if (m.state === "sent" && (!latest || m.id > latest.id)) latest = m;
  return latest ? latest.text : null;
}

function finishedText(session: SessionView, duration: string, chat: ChatTurns | null): string {
  const hook = session.transport === "chat" ? null : session.hook;
  if (hook?.state === "failed") return `stopped after ${duration}: API error (${hook.error ? hook.error.replace(/_/g, " ") : "unknown"})`;
  const lastReply = session.transport === "chat" ? (chat?.reply ?? null) : hook?.state === "ready" ? hook.lastReply : null;
  const reply = lastReply ? `: “${cutText(lastReply, REPLY_LIMIT)}”` : "";
  return `finished after ${duration}${reply}`;
}

/** A chat's sent messages numbered like a composer's history, so both are reported alike. */
function chatMessages(chat: ChatTurns | null | undefined): ComposerMessage[] {
  return (chat?.sent ?? []).map((text, i) => ({ id: i + 1, text, state: "sent" }) as ComposerMessage);
}

function needsYouText(session: SessionView): string {
  const hook = session.transport === "chat" ? null : session.hook;
  if (hook?.state === "asking" && hook.doing) return hook.doing;
  return session.transport === "chat" ? "is waiting for your answer" : "is asking you something in its terminal";
}

function kestrEvent(run: PaneState["kestr"]): { kind: ActivityKind; text: string } | null {
  if (!run) return null;
  const command = run.config?.command ?? "";
  if (run.phase === "verifying") return { kind: "verify-running", text: `KESTRIX runs \`${command}\`` };
  if (run.phase === "passed") return { kind: "verify-passed", text: `KESTRIX verified: \`${command}\` passed` };
  if (run.phase === "failed") return { kind: "verify-failed", text: `KESTRIX gave up: \`${command}\` still fails${run.note ? ` (${run.note})` : ""}` };
  return null;
}

export function trackRecord(prev: AgentRecord | undefined, input: TrackInput): { record: AgentRecord; events: NewEvent[] } {
  const { session, paneId, pane, now } = input;
  const hook = session.transport === "chat" ? null : session.hook;
  const status = agentStatus(session, screenOf(session, pane), now);
  const composer = pane?.composer ?? null;
  const history = session.transport === "chat" ? chatMessages(input.chat) : (composer?.history ?? []);
  const messages = history.filter((m) => m.state === "sent" || m.state === "failed").sort((a, b) => a.id - b.id);
  const previousMessageId = prev?.lastMessageId ?? 0;
  const lastMessageId = messages.reduce((max, m) => Math.max(max, m.id), previousMessageId);
  const rawTask = hook?.prompt ?? latestSentText(history) ?? null;
  const task = rawTask !== null ? cutText(rawTask) : (prev?.task ?? null);
  const title = input.paneTitle || session.title;
  const engine = session.agentId;
  const record: AgentRecord = {
    sessionId: session.id,
    paneId,
    title,
    engine,
    cwd: session.cwd,
    status,
    since: prev && prev.status === status ? prev.since : now,
    task,
    doing: hook && (hook.state === "working" || hook.state === "asking") ? hook.doing : null,
    subagents: hook?.state === "working" ? hook.subagents : 0,
    viaHooks: hook !== null,
    lastMessageId,
    queued: composer?.pending.length ?? 0,
    hold: composer?.hold ?? null,
    kestr: pane?.kestr ? { phase: pane.kestr.phase, round: pane.kestr.round, config: pane.kestr.config, note: pane.kestr.note } : null,
    exitCode: session.exitCode,
    stoppedBy: session.stoppedBy ?? null,
    settled: (prev?.settled ?? false) || status !== "working",
  };
  const events: NewEvent[] = [];
  const push = (kind: ActivityKind, text: string) => events.push({ at: now, kind, text, sessionId: session.id, paneId, title, engine });

  if (!prev) {
    if (session.running) push("started", `started in ${lastFolderName(session.cwd)}`);
    return { record, events };
  }
  for (const m of messages) {
    if (m.id <= previousMessageId) continue;
    if (m.state === "sent") push("sent", cutText(m.text));
    else push("failed", `message not delivered: ${m.lastError ?? "unknown reason"}`);
  }
  const quiet = status === "ready" || status === "waiting" || status === "idle";
  const settling = hook === null && !prev.settled && prev.status === "working" && quiet && now - session.startedMs < SETTLING_MS;
  if (status !== prev.status && !settling) {
    if (status === "working") push("working", task ? `working on “${task}”` : "working");
    else if (status === "needs-you") push("needs-you", needsYouText(session));
    else if (status === "exited") push("exited", endPhrase(session));
    else if (prev.status === "working" && quiet) push("finished", finishedText(session, formatDuration(now - prev.since), input.chat ?? null));
  }
  if (pane?.kestr && pane.kestr.phase !== prev.kestr?.phase) {
    const k = kestrEvent(pane.kestr);
    if (k) push(k.kind, k.text);
  }
  return { record, events };
}

export const MAX_EVENTS = 300;

/** Numbers a batch in time order and puts it in front of the list, newest first. */
export function appendEvents(list: ActivityEvent[], batch: NewEvent[], nextId: number): { events: ActivityEvent[]; nextId: number } {
  if (batch.length === 0) return { events: list, nextId };
  const numbered = [...batch].sort((a, b) => a.at - b.at).map((e, i) => ({ ...e, id: nextId + i }));
  return { events: [...numbered.reverse(), ...list].slice(0, MAX_EVENTS), nextId: nextId + numbered.length };
}

export function gitChangeText(count: number): string {
  return count === 1 ? "1 changed file" : `${count} changed files`;
}
