import { dockStore, panelsOfType } from "../dock/dock";
import { onGitChangeCount } from "../git/gitStore";
import { api } from "../ipc/api";
import { listen } from "../ipc/events";
import { createStore, useStore } from "../store/store";
import { appendEvents, gitChangeText, trackRecord, type ActivityEvent, type AgentRecord, type NewEvent } from "./activityTimeline";
import { chatTurnsOf, keepChatTurnsOf } from "./chatTurns";
import { paneHoldsSession } from "./paneParams";
import { FRESH_WITHOUT_PANE_MS } from "./statusDeadline";
import { isUnhandledCommand, onSessionsPolled, sessionsStore } from "./useSessions";
import type { PaneState, SessionView } from "./types";

// Agent records, the activity timeline and the composer state of agent panes, derived from the
// session list on every tracking pass. Unchanged records keep their identity, so a pass that finds
// nothing new draws nothing.

export interface AgentActivityState {
  agents: Record<number, AgentRecord>;
  events: ActivityEvent[];
  panes: Record<string, PaneState>;
}

export const agentActivityStore = createStore<AgentActivityState>({ agents: {}, events: [], panes: {} });

const PANE_STATES_BATCH = 64;

let nextEventId = 1;
let agentsText = "{}";
let paneSequence = 0;
let paneApplied = 0;
let tracking = false;
let trackAgain = false;
/** Set once the back end answers that it has no composer service: no pane states to read then. */
let paneStatesUnavailable = false;
const paneTexts = new Map<string, string>();
const replaced = new Set<number>();
const restartedPanes = new Set<string>();
const finishedListeners = new Set<(paneId: string) => void>();

interface SessionPane {
  id: string;
  title: string;
  params: Record<string, unknown>;
}

function sessionPanes(): SessionPane[] {
  return panelsOfType("session").map((p) => ({ id: p.id, title: p.title ?? "", params: (p.params ?? {}) as Record<string, unknown> }));
}

/** Called with the pane id whenever an agent in a terminal pane finishes a turn. */
export function onAgentFinished(listener: (paneId: string) => void): () => void {
  finishedListeners.add(listener);
  return () => finishedListeners.delete(listener);
}

export function addEvents(batch: NewEvent[]): void {
  if (batch.length === 0) return;
  const s = agentActivityStore.get();
  const result = appendEvents(s.events, batch, nextEventId);
  nextEventId = result.nextId;
  agentActivityStore.update({ events: result.events });
  const chatIds = new Set(sessionsStore.get().sessions.filter((x) => x.transport === "chat").map((x) => x.id));
  for (const e of batch) {
    if (e.kind !== "finished" || !e.paneId || e.sessionId === null || chatIds.has(e.sessionId)) continue;
    for (const listener of [...finishedListeners]) listener(e.paneId);
  }
}

async function refreshPaneStates(): Promise<boolean> {
  const targets = sessionPanes().filter((p) => p.params.kind === "agent").map((p) => p.id);
  const current = agentActivityStore.get().panes;
  if (targets.length === 0 || paneStatesUnavailable) {
    if (Object.keys(current).length > 0) {
      paneTexts.clear();
      agentActivityStore.update({ panes: {} });
    }
    return true;
  }
  const sequence = ++paneSequence;
  let answers: { target: string; composer: PaneState["composer"]; kestr: PaneState["kestr"] }[] = [];
  try {
    for (let i = 0; i < targets.length; i += PANE_STATES_BATCH) {
      const part = await api.composer.paneStates({ targets: targets.slice(i, i + PANE_STATES_BATCH) });
      if (Array.isArray(part)) answers = answers.concat(part as typeof answers);
    }
  } catch (error) {
    // Without a composer service there is no pane state to read; the pass goes on without it.
    paneStatesUnavailable = isUnhandledCommand(error, "pane_states");
    return paneStatesUnavailable;
  }
  if (sequence < paneApplied) return true;
  paneApplied = sequence;
  const next: Record<string, PaneState> = {};
  let changed = false;
  for (const answer of answers) {
    if (!targets.includes(answer.target)) continue;
    const text = JSON.stringify(answer);
    const before = current[answer.target];
    if (before && paneTexts.get(answer.target) === text) next[answer.target] = before;
    else {
      next[answer.target] = { composer: answer.composer, kestr: answer.kestr ?? null };
      paneTexts.set(answer.target, text);
      changed = true;
    }
  }
  for (const id of Object.keys(current)) {
    if (!(id in next)) {
      paneTexts.delete(id);
      changed = true;
    }
  }
  if (changed) agentActivityStore.update({ panes: next });
  return true;
}

function recordPass(now: number): void {
  const panes = sessionPanes();
  const paneStates = agentActivityStore.get().panes;
  const previous = agentActivityStore.get().agents;
  const agents: Record<number, AgentRecord> = {};
  const batch: NewEvent[] = [];
  const listed = sessionsStore.get().sessions;
  keepChatTurnsOf(new Set(listed.map((s) => s.id)));
  const sessions: SessionView[] = listed.filter((s) => s.kind === "agent" && !replaced.has(s.id));
  for (const session of sessions) {
    const pane = panes.find((p) => paneHoldsSession(p.params, session)) ?? null;
    const prev = previous[session.id];
    if (!prev && !pane && now - session.startedMs < FRESH_WITHOUT_PANE_MS) continue;
    const { record, events } = trackRecord(prev, {
      session,
      paneId: pane?.id ?? null,
      paneTitle: pane?.title ?? null,
      pane: pane && session.running ? (paneStates[pane.id] ?? null) : null,
      chat: session.transport === "chat" ? chatTurnsOf(session.id) : null,
      now,
    });
    agents[session.id] = prev && JSON.stringify(prev) === JSON.stringify(record) ? prev : record;
    let kept = events;
    if (!prev && pane && restartedPanes.has(pane.id)) {
      restartedPanes.delete(pane.id);
      kept = events.filter((e) => e.kind !== "started");
    }
    batch.push(...kept);
  }
  const text = JSON.stringify(agents);
  if (text !== agentsText) {
    agentsText = text;
    agentActivityStore.update({ agents });
  }
  addEvents(batch);
}

/** One tracking pass; passes asked for while one runs become one more pass after it, as nothing polls to catch up later. */
export async function trackAgents(): Promise<void> {
  if (tracking) {
    trackAgain = true;
    return;
  }
  tracking = true;
  try {
    do {
      trackAgain = false;
      if (!(await refreshPaneStates())) return;
      recordPass(Date.now());
    } while (trackAgain);
  } finally {
    tracking = false;
  }
}

/** The agent panes open, as one text: a pass is due when it changes. */
function agentPaneKey(): string {
  return sessionPanes()
    .map((p) => `${p.id}:${String(p.params.sessionId ?? "")}:${String(p.params.kind ?? "")}`)
    .join(",");
}

/** A pane restarts or moves its agent: the old session is no longer tracked and the pane's next start is no new agent. */
export function markRestarted(pane: { id: string; title: string; engine: string | null }, oldSessionId: number | null, text: string): void {
  if (oldSessionId !== null) replaced.add(oldSessionId);
  restartedPanes.add(pane.id);
  addEvents([{ at: Date.now(), kind: "restarted", text, sessionId: null, paneId: pane.id, title: pane.title, engine: pane.engine }]);
}

let lastGitCount: number | null = null;

/** The total of changed files across the workspace's repositories, as the git status store publishes it. */
export function reportGitChangeCount(count: number): void {
  const before = lastGitCount;
  lastGitCount = count;
  if (before === null || before === count) return;
  addEvents([{ at: Date.now(), kind: "git", text: gitChangeText(count), sessionId: null, paneId: null, title: "Working tree", engine: null }]);
}

/**
 * Started once by the shell; returns the stop function. A pass runs after every refresh of the
 * session list (events and the clock's moments, see useSessions), 100 ms after the last
 * "composer-changed" and when the agent panes open change; nothing runs on a period.
 */
export function startAgentTracking(): () => void {
  let composerTimer: ReturnType<typeof setTimeout> | null = null;
  const offs: Promise<() => void>[] = [
    listen("composer-changed", () => {
      if (composerTimer) clearTimeout(composerTimer);
      composerTimer = setTimeout(() => void trackAgents(), 100);
    }),
  ];
  const stopPolled = onSessionsPolled(() => void trackAgents());
  let panes = agentPaneKey();
  const stopDock = dockStore.subscribe(() => {
    const now = agentPaneKey();
    if (now === panes) return;
    panes = now;
    void trackAgents();
  });
  const stopGit = onGitChangeCount(reportGitChangeCount);
  void trackAgents();
  return () => {
    stopGit();
    stopDock();
    stopPolled();
    if (composerTimer) clearTimeout(composerTimer);
    for (const off of offs) void off.then((stop) => stop());
  };
}

/** `useAgentActivity(select)` subscribes a view; `useAgentActivity.get()` reads without subscribing. */
export const useAgentActivity = Object.assign(<S>(select: (s: AgentActivityState) => S): S => useStore(agentActivityStore, select), {
  get: () => agentActivityStore.get(),
  subscribe: (listener: () => void) => agentActivityStore.subscribe(listener),
  track: trackAgents,
  markRestarted,
  onAgentFinished,
});

export function resetAgentActivityForTests(): void {
  nextEventId = 1;
  agentsText = "{}";
  paneSequence = 0;
  paneApplied = 0;
  tracking = false;
  trackAgain = false;
  paneStatesUnavailable = false;
  paneTexts.clear();
  replaced.clear();
  restartedPanes.clear();
  lastGitCount = null;
  agentActivityStore.set({ agents: {}, events: [], panes: {} });
}
