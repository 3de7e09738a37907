// @vitest-environment node
import { describe, expect, it } from "vitest";
import { runningHeader, runningRowText, type RunningAgent } from "../../src/composer/runningAgents";
import { agentCountText, statusText } from "../../src/composer/statusLine";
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
