// @vitest-environment node
import { describe, expect, it } from "vitest";
import { activityCounts, clockTime, groupSessions, sessionTip, sortAgents, sortByLoad } from "../../src/agents/activityRules";

describe("agent order", () => {
  it("puts who needs the user first and exited agents last; the latest change first within a status", () => {
    const records = [
      { id: "exited", status: "exited", since: 900 },
      { id: "ready", status: "ready", since: 100 },
      { id: "working-old", status: "working", since: 10 },
      { id: "idle", status: "idle", since: 500 },
      { id: "waiting", status: "waiting", since: 1 },
      { id: "working-new", status: "working", since: 20 },
      { id: "needs", status: "needs-you", since: 2 },
      { id: "draft", status: "draft", since: 3 },
    ];
    expect(sortAgents(records).map((r) => r.id)).toEqual(["needs", "waiting", "working-new", "working-old", "draft", "ready", "idle", "exited"]);
    expect(records[0].id).toBe("exited");
  });

  it.each([
    { statuses: [], want: { working: 0, needYou: 0, ready: 0 } },
    { statuses: ["working", "working", "exited"], want: { working: 2, needYou: 0, ready: 0 } },
    { statuses: ["needs-you", "waiting", "ready", "idle", "draft"], want: { working: 0, needYou: 2, ready: 3 } },
  ])("counts $statuses", ({ statuses, want }) => {
    expect(activityCounts(statuses.map((status) => ({ status })))).toEqual(want);
  });
});

describe("session lists", () => {
  it("groups agents and terminals, counts the running ones and leaves empty groups out", () => {
    const sessions = [
      { id: 1, kind: "shell", running: true },
      { id: 2, kind: "agent", running: false },
      { id: 3, kind: "agent", running: true },
      { id: 4, kind: "shell", running: false },
    ];
    expect(groupSessions(sessions).map((g) => [g.label, g.running, g.sessions.map((s) => s.id)])).toEqual([
      ["Agents", 1, [2, 3]],
      ["Terminals", 1, [1, 4]],
    ]);
    expect(groupSessions(sessions.filter((s) => s.kind === "shell")).map((g) => g.label)).toEqual(["Terminals"]);
    expect(groupSessions([])).toEqual([]);
  });

  it("sorts resource rows by load, then memory", () => {
    const rows = [{ id: 1, cpuPercent: 5, memBytes: 10 }, { id: 2, cpuPercent: null, memBytes: 99 }, { id: 3, cpuPercent: 5, memBytes: 50 }, { id: 4, cpuPercent: 40, memBytes: 1 }];
    expect(sortByLoad(rows).map((r) => r.id)).toEqual([4, 3, 1, 2]);
  });

  it("writes the command line as the tip, cut at 300 characters, with the folder unless in stream mode", () => {
    const s = { program: "claude", args: ["--model", "opus"], cwd: "/w/app" };
    expect(sessionTip(s, false)).toBe("claude --model opus\n/w/app");
    expect(sessionTip(s, true)).toBe("claude --model opus");
    const long = sessionTip({ program: "x", args: ["y".repeat(400)], cwd: null }, false);
    expect(long).toHaveLength(300);
    expect(long.endsWith("…")).toBe(true);
  });

  it("shows times on a 24-hour clock", () => {
    expect(clockTime(new Date(2026, 0, 2, 15, 4, 5).getTime())).toBe("15:04:05");
    expect(clockTime(new Date(2026, 0, 2, 0, 0, 9).getTime())).toBe("00:00:09");
  });
});
