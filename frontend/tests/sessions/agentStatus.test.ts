// @vitest-environment node
import { describe, expect, it } from "vitest";
import { agentStatus, classifyActivity, cutText, formatDuration, nextActivityChange } from "../../src/sessions/agentStatus";
import type { AgentHookState, ScreenState, SessionView } from "../../src/sessions/types";
import { WaitingDetector } from "../../src/sessions/waitingDetector";

const NOW = 1_000_000;

function hook(state: AgentHookState["state"], atMs = NOW - 10_000): AgentHookState {
  return { state, sinceMs: atMs, event: "e", atMs, doing: null, prompt: null, subagents: 0, conversationId: null, permissionMode: null, lastReply: null, error: null, events: 1 };
}

function session(patch: Partial<SessionView> = {}): SessionView {
  return {
    id: 1, title: "agent", program: "claude", args: [], cwd: "/w/app", kind: "agent", agentId: "claude", pid: 10, startedMs: NOW - 60_000,
    running: true, exitCode: null, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
    lastInputMs: null, lastOutputMs: null, lastOwnOutputMs: null, hook: null, ...patch,
  };
}

describe("classifyActivity", () => {
  it.each([
    ["not running", { running: false, lastOwnOutputMs: NOW }, "exited"],
    ["hook working", { hook: hook("working") }, "working"],
    ["hook ready, user typed after it", { hook: hook("ready", NOW - 5000), lastInputMs: NOW - 1000 }, "idle"],
    ["hook ready, nothing typed since", { hook: hook("ready", NOW - 5000), lastInputMs: NOW - 9000 }, "waiting"],
    ["hook asking even after typing", { hook: hook("asking", NOW - 5000), lastInputMs: NOW - 1000 }, "waiting"],
    ["no own output yet", { lastInputMs: NOW - 100 }, "idle"],
    ["own output 2.5 s ago", { lastOwnOutputMs: NOW - 2500 }, "working"],
    ["own output 2.6 s ago, never typed", { lastOwnOutputMs: NOW - 2600 }, "waiting"],
    ["own output after the last input", { lastOwnOutputMs: NOW - 5000, lastInputMs: NOW - 8000 }, "waiting"],
    ["input after the last own output", { lastOwnOutputMs: NOW - 8000, lastInputMs: NOW - 5000 }, "idle"],
  ] as const)("%s", (_name, patch, expected) => {
    expect(classifyActivity(session(patch as Partial<SessionView>), NOW)).toBe(expected);
  });
});

describe("nextActivityChange", () => {
  // Where a time is named, the activity holds until just before it and differs there; where none
  // is, no passing of time changes it.
  it.each([
    ["own output 1 s ago", { lastOwnOutputMs: NOW - 1000 }, true],
    ["own output just now, typed before", { lastOwnOutputMs: NOW, lastInputMs: NOW - 100 }, true],
    ["own output 3 s ago", { lastOwnOutputMs: NOW - 3000 }, false],
    ["no own output", { lastInputMs: NOW - 100 }, false],
    ["hook working", { hook: hook("working"), lastOwnOutputMs: NOW - 1000 }, false],
    ["not running", { running: false, lastOwnOutputMs: NOW - 1000 }, false],
  ] as const)("%s", (_name, patch, changes) => {
    const s = session(patch as Partial<SessionView>);
    const at = nextActivityChange(s, NOW);
    if (!changes) {
      expect(at).toBeNull();
      expect(classifyActivity(s, NOW + 3_600_000)).toBe(classifyActivity(s, NOW));
      return;
    }
    expect(at).toBeGreaterThan(NOW);
    expect(classifyActivity(s, at! - 1)).toBe(classifyActivity(s, NOW));
    expect(classifyActivity(s, at!)).not.toBe(classifyActivity(s, NOW));
  });
});

describe("agentStatus", () => {
  const chat = (chatState: SessionView["chatState"], patch: Partial<SessionView> = {}) => session({ transport: "chat", chatState, ...patch });
  it.each<[string, SessionView, ScreenState | null, string]>([
    ["exited beats every screen", session({ running: false }), "busy", "exited"],
    ["chat at its prompt", chat("idle"), "prompt", "ready"],
    ["hook asking", session({ hook: hook("asking") }), "prompt", "needs-you"],
    ["hook working but a dialog on screen", session({ hook: hook("working") }), "dialog", "needs-you"],
    ["hook working", session({ hook: hook("working") }), "prompt", "working"],
    ["hook ready with a draft", session({ hook: hook("ready") }), "draft", "draft"],
    ["hook ready", session({ hook: hook("ready") }), null, "ready"],
    ["hook failed reads as ready", session({ hook: hook("failed") }), null, "ready"],
    ["busy screen", session(), "busy", "working"],
    ["dialog screen", session(), "dialog", "needs-you"],
    ["draft screen", session(), "draft", "draft"],
    ["prompt while producing output", session({ lastOwnOutputMs: NOW - 100 }), "prompt", "working"],
    ["prompt and quiet", session({ lastOwnOutputMs: NOW - 9000 }), "prompt", "ready"],
    ["unknown screen, quiet after own output", session({ lastOwnOutputMs: NOW - 9000 }), "unknown", "waiting"],
    ["no screen, nothing yet", session(), null, "idle"],
    ["chat ignores a stale hook", chat("working", { hook: hook("asking") }), "busy", "working"],
  ])("%s", (_name, s, screen, expected) => {
    expect(agentStatus(s, screen, NOW)).toBe(expected);
  });
});

describe("texts", () => {
  it.each([
    ["  fix\n\tthe   test ", 140, "fix the test"],
    ["a".repeat(140), 140, "a".repeat(140)],
    ["a".repeat(141), 140, `${"a".repeat(139)}…`],
    ["ab cd", 4, "ab …"],
  ])("cutText(%j, %i)", (text, limit, expected) => {
    expect(cutText(text, limit)).toBe(expected);
  });
  it.each([
    [0, "0s"], [59_999, "59s"], [60_000, "1m 0s"], [3_599_000, "59m 59s"], [3_600_000, "1h 0m"], [7_380_000, "2h 3m"],
  ])("formatDuration(%i) = %s", (ms, expected) => {
    expect(formatDuration(ms)).toBe(expected);
  });
});

describe("WaitingDetector", () => {
  it("reports a session once after it worked 4 s and went quiet after its own output", () => {
    const d = new WaitingDetector();
    const at = (_now: number, ownOutput: number) => session({ lastOwnOutputMs: ownOutput, startedMs: 0 });
    expect(d.feed([at(0, 0)], 0)).toEqual([]);
    expect(d.feed([at(3000, 3000)], 3000)).toEqual([]);
    expect(d.feed([at(4000, 4000)], 4000)).toEqual([]);
    expect(d.feed([at(7000, 4000)], 7000).map((s) => s.id)).toEqual([1]);
    expect(d.feed([at(8000, 4000)], 8000)).toEqual([]);
  });
  it("stays quiet for a short burst, for shells and for sessions it forgot", () => {
    const d = new WaitingDetector();
    expect(d.feed([session({ lastOwnOutputMs: 0 })], 0)).toEqual([]);
    expect(d.feed([session({ lastOwnOutputMs: 0 })], 3000)).toEqual([]);
    const shell = new WaitingDetector();
    shell.feed([session({ kind: "shell", lastOwnOutputMs: 0 })], 0);
    shell.feed([session({ kind: "shell", lastOwnOutputMs: 5000 })], 5000);
    expect(shell.feed([session({ kind: "shell", lastOwnOutputMs: 5000 })], 9000)).toEqual([]);
    const gone = new WaitingDetector();
    gone.feed([session({ lastOwnOutputMs: 0 })], 0);
    gone.feed([session({ lastOwnOutputMs: 5000 })], 5000);
    gone.feed([], 6000);
    expect(gone.feed([session({ lastOwnOutputMs: 5000 })], 9000)).toEqual([]);
  });
});
