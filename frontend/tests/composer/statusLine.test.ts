// @vitest-environment node
import { describe, expect, it } from "vitest";
import { runningHeader, runningRowText, type RunningAgent } from "../../src/composer/runningAgents";
import { agentCountText, formatAge, nextAgeChange, statusText } from "../../src/composer/statusLine";
import type { ScreenState } from "../../src/ipc/composerTypes";

const NOT_RUNNING = "Agent not running. Messages are queued until it runs in this pane.";
const UNSEEN = "ZUVO cannot see this agent's prompt: sending asks first, queued messages wait";

describe("composer status text", () => {
  it.each<[boolean, ScreenState | null, string]>([
    [true, "prompt", "At its prompt"],
    [true, "busy", "Working: Enter queues, Alt+Shift+Enter interrupts first"],
    [true, "dialog", "Asking something in its terminal: answer it there"],
    [true, "draft", UNSEEN],
    [true, "unknown", UNSEEN],
    [true, null, UNSEEN],
    // A stale screen reading of a stopped agent never says it takes messages.
    [false, "prompt", NOT_RUNNING],
    [false, "busy", NOT_RUNNING],
    [false, null, NOT_RUNNING],
  ])("live %s, screen %s: %s", (live, screen, text) => {
    expect(statusText(live, screen)).toBe(text);
  });
});

describe("agent age", () => {
  it.each([
    [-5000, "0s"],
    [0, "0s"],
    [59_999, "59s"],
    [60_000, "1m"],
    [61_000, "1m"],
    [3_599_999, "59m"],
    [3_600_000, "1h 0m"],
    [3_600_000 + 59 * 60_000 + 59_000, "1h 59m"],
    [26 * 3_600_000 + 5 * 60_000, "26h 5m"],
  ])("%d ms is %s", (ms, text) => {
    expect(formatAge(ms)).toBe(text);
  });
});

describe("when the age next reads differently", () => {
  // The text holds until the moment named, and changes there: a view redraws exactly then.
  it.each([-5000, 0, 999, 1000, 58_999, 59_000, 59_999, 60_000, 61_500, 3_599_999, 3_600_000, 3_659_999, 90_000_000])("at %d ms of age", (age) => {
    const started = 1_000_000;
    const now = started + age;
    const at = nextAgeChange(started, now);
    expect(at).toBeGreaterThan(now);
    expect(formatAge(at - 1 - started)).toBe(formatAge(now - started));
    expect(formatAge(at - started)).not.toBe(formatAge(now - started));
  });
});

describe("running agents texts", () => {
  it.each([
    [0, "0 agents", "0 running agents (exited and disconnected sessions are not counted)"],
    [1, "1 agent", "1 running agent (exited and disconnected sessions are not counted)"],
    [2, "2 agents", "2 running agents (exited and disconnected sessions are not counted)"],
  ])("%d: %s", (count, short, header) => {
    expect(agentCountText(count)).toBe(short);
    expect(runningHeader(count)).toBe(header);
  });

  const agent: RunningAgent = { sessionId: 12, agentId: "codex", title: "Codex", activity: "Needs your answer", startedMs: 1_000, folder: "app", colour: "red" };

  it("a row names the session, engine, activity, age and folder", () => {
    expect(runningRowText(agent, 1_000 + 125_000)).toBe("#12 · codex · Needs your answer · 2m · app");
  });

  it("a row leaves out a folder it does not have and names an unknown engine plainly", () => {
    expect(runningRowText({ ...agent, agentId: null, folder: "" }, 1_000 + 3_000)).toBe("#12 · agent · Needs your answer · 3s");
  });
});
