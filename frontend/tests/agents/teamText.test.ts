import { describe, expect, it } from "vitest";
import type { AgentRun } from "../../src/ipc/memoryTypes";
import { briefNote, durationText, endText, relativeFolder, teammateLine } from "../../src/agents/teamText";

const run = (patch: Partial<AgentRun>): AgentRun => ({ id: 1, profileId: 1, engine: "claude", cwd: "/w", task: null, startedMs: 0, endedMs: null, exitCode: null, endReason: null, ...patch });

describe("team texts", () => {
  it("describes a run's duration and end", () => {
    expect(durationText(run({}))).toBe("running");
    expect(durationText(run({ endedMs: 42_000 }))).toBe("42 s");
    expect(durationText(run({ endedMs: 5 * 60_000 }))).toBe("5 min");
    expect(durationText(run({ endedMs: 9_000_000 }))).toBe("2.5 h");
    expect(endText(run({ endReason: "exited", exitCode: 3 }))).toBe("exit 3");
    expect(endText(run({ endReason: "exited" }))).toBe("exit ?");
    expect(endText(run({ endReason: "failed to start" }))).toBe("failed to start");
  });

  it("writes a teammate's second line", () => {
    const t = { id: 1, name: "Rex", role: "", engine: "codex", brief: "", folder: "", model: "", runCount: 0, lastRunMs: null };
    expect(teammateLine(t, "Codex CLI", 0)).toBe("Codex CLI · workspace root · never launched");
    expect(teammateLine({ ...t, model: "o3", folder: "src", runCount: 1, lastRunMs: 0 }, "Codex CLI", 5 * 60_000)).toBe("Codex CLI · o3 · src/ · 1 run, last 5 min ago");
  });

  it("notes how each kind of engine takes the brief", () => {
    expect(briefNote({ name: "Claude Code", acceptsBriefFlag: true, acceptsPrompt: true, acceptsModel: true }).warning).toBe(false);
    expect(briefNote({ name: "Codex CLI", acceptsBriefFlag: false, acceptsPrompt: true, acceptsModel: true }).text).toContain("first message");
    expect(briefNote({ name: "Aider", acceptsBriefFlag: false, acceptsPrompt: false, acceptsModel: true })).toEqual({ text: "Aider has no documented way to receive a brief from ZUVO.", warning: true });
  });

  it("keeps a picked folder only inside the root", () => {
    expect(relativeFolder("/w/app", "/w/app/src/lib")).toBe("src/lib");
    expect(relativeFolder("/w/app/", "/w/app")).toBe("");
    expect(relativeFolder("/w/app", "/w/application")).toBeNull();
    expect(relativeFolder("/w/app", "/etc")).toBeNull();
  });
});
