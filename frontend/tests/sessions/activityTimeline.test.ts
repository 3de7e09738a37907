// @vitest-environment node
import { describe, expect, it } from "vitest";
import { appendEvents, gitChangeText, MAX_EVENTS, trackRecord, type AgentRecord, type NewEvent, type TrackInput } from "../../src/sessions/activityTimeline";
import type { AgentHookState, ComposerMessage, ComposerState, PaneState, SessionView } from "../../src/sessions/types";

const T0 = 1_000_000;

function session(patch: Partial<SessionView> = {}): SessionView {
  return {
    id: 7, title: "claude", program: "claude", args: [], cwd: "/w/shop/api", kind: "agent", agentId: "claude", pid: 1, startedMs: T0,
    running: true, exitCode: null, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
    lastInputMs: null, lastOutputMs: null, lastOwnOutputMs: null, hook: null, ...patch,
  };
}

function hook(state: AgentHookState["state"], patch: Partial<AgentHookState> = {}): AgentHookState {
  return { state, sinceMs: T0, event: "Stop", atMs: T0, doing: null, prompt: null, subagents: 0, conversationId: null, permissionMode: null, lastReply: null, error: null, events: 1, ...patch };
}

function message(id: number, state: ComposerMessage["state"], text: string, lastError: string | null = null): ComposerMessage {
  return { id, target: "pane-1", text, state, interrupt: false, createdMs: T0, sentMs: null, sessionId: 7, engine: "claude", attempts: 1, lastError, lastAttemptMs: null };
}

function paneState(history: ComposerMessage[], screen: ComposerState["screen"] = null, pending: ComposerMessage[] = []): PaneState & { composer: ComposerState } {
  return { composer: { target: "pane-1", sessionId: 7, engine: "claude", running: true, paused: false, pending, history, screen, hold: null }, kestr: null };
}

/** Runs passes in order and collects every event text with its kind. */
function run(steps: Partial<TrackInput>[]): { events: string[]; record: AgentRecord } {
  let prev: AgentRecord | undefined;
  const events: string[] = [];
  for (const step of steps) {
    const out = trackRecord(prev, { session: session(), paneId: "pane-1", paneTitle: "Claude Code", pane: null, now: T0, ...step });
    prev = out.record;
    events.push(...out.events.map((e) => `${e.kind}: ${e.text}`));
  }
  return { events, record: prev! };
}

describe("agent timeline", () => {
  it("a first sight reports the start in the folder and nothing else", () => {
    const { events, record } = run([{ session: session({ lastOwnOutputMs: T0 }), now: T0 + 100 }]);
    expect(events).toEqual(["started: started in api"]);
    expect(record).toMatchObject({ title: "Claude Code", status: "working", settled: false });
  });

  it("a banner during the first 15 s is start-up noise, not a finished turn", () => {
    const { events } = run([
      { session: session({ lastOwnOutputMs: T0 + 100 }), now: T0 + 200 },
      { session: session({ lastOwnOutputMs: T0 + 3000 }), now: T0 + 3000 },
      { session: session({ lastOwnOutputMs: T0 + 3000 }), now: T0 + 9000, pane: paneState([], { state: "prompt", reason: "input box" }) },
    ]);
    expect(events).toEqual(["started: started in api"]);
  });

  it("a turn after settling reports working and finished with its duration and the hook's reply", () => {
    const working = session({ hook: hook("working", { prompt: "fix   the\ntest" }) });
    const done = session({ hook: hook("ready", { lastReply: `All green. ${"x".repeat(200)}` }) });
    const { events } = run([
      { session: session({ hook: hook("ready") }), now: T0 + 20_000 },
      { session: working, now: T0 + 30_000 },
      { session: done, now: T0 + 95_000 },
    ]);
    expect(events[1]).toBe("working: working on “fix the test”");
    expect(events[2]).toMatch(/^finished: finished after 1m 5s: “All green\. x+…”$/);
    expect([...events[2].split("“")[1]].length).toBe(121);
  });

  it.each([
    ["a failed hook with its error code", hook("failed", { error: "rate_limit_exceeded" }), "finished: stopped after 10s: API error (rate limit exceeded)"],
    ["a failed hook without a code", hook("failed"), "finished: stopped after 10s: API error (unknown)"],
  ])("%s", (_name, endHook, expected) => {
    const { events } = run([
      { session: session({ hook: hook("ready") }), now: T0 + 20_000 },
      { session: session({ hook: hook("working") }), now: T0 + 30_000 },
      { session: session({ hook: endHook }), now: T0 + 40_000 },
    ]);
    expect(events.at(-1)).toBe(expected);
  });

  it.each([
    ["hook asking with its doing text", session({ hook: hook("asking", { doing: "is waiting for your permission" }) }), "needs-you: is waiting for your permission"],
    ["a dialog on a terminal screen", session(), "needs-you: is asking you something in its terminal"],
    ["a chat session asking", session({ transport: "chat", chatState: "needsAnswer" }), "needs-you: is waiting for your answer"],
    ["an exit with a code", session({ running: false, exitCode: 3 }), "exited: exited with code 3"],
    ["a session stopped on purpose", session({ running: false, exitCode: 137, stoppedBy: "by the mission when its task was done" }), "exited: stopped by the mission when its task was done"],
    ["an exit without a code", session({ running: false }), "exited: exited"],
  ])("status change: %s", (_name, next, expected) => {
    const { events } = run([
      { session: session({ hook: hook("ready") }), now: T0 + 20_000 },
      { session: next, now: T0 + 21_000, pane: paneState([], { state: "dialog", reason: "numbered choices" }) },
    ]);
    expect(events.slice(1)).toEqual([expected]);
  });

  it("reports a chat agent's messages once and ends its turn with the reply its pane published", () => {
    const chat = (chatState: SessionView["chatState"]) => session({ transport: "chat", chatState, lastOwnOutputMs: T0 });
    const { events } = run([
      { session: chat("idle"), now: T0 + 20_000, chat: { sent: [], reply: null } },
      { session: chat("working"), now: T0 + 21_000, chat: { sent: ["add   a test"], reply: null } },
      { session: chat("working"), now: T0 + 22_000, chat: { sent: ["add a test"], reply: null } },
      { session: chat("idle"), now: T0 + 31_000, chat: { sent: ["add a test"], reply: "Added test/parse.test.ts." } },
    ]);
    expect(events.slice(1)).toEqual(["sent: add a test", "working: working on “add a test”", "finished: finished after 10s: “Added test/parse.test.ts.”"]);
  });

  it("reports each sent or failed message once; cancelled ones never", () => {
    const first = paneState([message(1, "sent", "hello   there"), message(2, "cancelled", "never mind")]);
    const second = paneState([message(1, "sent", "hello there"), message(2, "cancelled", "x"), message(3, "failed", "go", "agent busy"), message(4, "failed", "again")]);
    const { events, record } = run([
      { now: T0 + 20_000, pane: paneState([]) },
      { now: T0 + 21_000, pane: first },
      { now: T0 + 22_000, pane: first },
      { now: T0 + 23_000, pane: second },
    ]);
    expect(events.filter((e) => !e.startsWith("started"))).toEqual([
      "sent: hello there",
      "failed: message not delivered: agent busy",
      "failed: message not delivered: unknown reason",
    ]);
    expect(record.lastMessageId).toBe(4);
    expect(record.task).toBe("hello there");
  });

  it("a composer state of another session does not count as this session's screen", () => {
    const other = paneState([], { state: "dialog", reason: "numbered choices" });
    other.composer.sessionId = 99;
    const { events } = run([
      { session: session({ hook: null, lastOwnOutputMs: T0 + 1000, lastInputMs: T0 + 2000 }), now: T0 + 20_000 },
      { session: session({ hook: null, lastOwnOutputMs: T0 + 1000, lastInputMs: T0 + 2000 }), now: T0 + 21_000, pane: other },
    ]);
    expect(events).toEqual(["started: started in api"]);
  });

  it("reports check phases as they change", () => {
    const kestr = (phase: NonNullable<PaneState["kestr"]>["phase"], note: string | null = null): PaneState => ({
      ...paneState([]),
      kestr: { target: "pane-1", sessionId: 7, config: { command: "npm test", focus: "general", maxRounds: 3, timeoutSecs: 60 }, task: "t", phase, round: 1, startedMs: T0, endedMs: null, verifications: [], awaiting: null, note },
    });
    const { events } = run([
      { now: T0 + 20_000, pane: kestr("working") },
      { now: T0 + 21_000, pane: kestr("verifying") },
      { now: T0 + 22_000, pane: kestr("verifying") },
      { now: T0 + 23_000, pane: kestr("failed", "3 rounds") },
    ]);
    expect(events.slice(1)).toEqual(["verify-running: KESTRIX runs `npm test`", "verify-failed: KESTRIX gave up: `npm test` still fails (3 rounds)"]);
  });
});

describe("event list", () => {
  const event = (at: number, text: string): NewEvent => ({ at, kind: "sent", text, sessionId: 1, paneId: null, title: "t", engine: null });

  it("numbers a batch in time order and keeps the newest first", () => {
    const first = appendEvents([], [event(20, "b"), event(10, "a")], 1);
    expect(first.events.map((e) => [e.id, e.text])).toEqual([[2, "b"], [1, "a"]]);
    const second = appendEvents(first.events, [event(30, "c")], first.nextId);
    expect(second.events.map((e) => e.id)).toEqual([3, 2, 1]);
  });

  it("drops the oldest beyond the limit", () => {
    const full = appendEvents([], Array.from({ length: MAX_EVENTS }, (_, i) => event(i, `e${i}`)), 1);
    const next = appendEvents(full.events, [event(MAX_EVENTS, "new")], full.nextId);
    expect(next.events).toHaveLength(MAX_EVENTS);
    expect(next.events[0].text).toBe("new");
    expect(next.events.at(-1)!.text).toBe("e1");
  });

  it.each([[1, "1 changed file"], [4, "4 changed files"], [0, "0 changed files"]])("git count %i", (n, text) => {
    expect(gitChangeText(n)).toBe(text);
  });
});
