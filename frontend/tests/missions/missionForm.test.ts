// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { WorktreeCheck } from "../../src/ipc/worktreeTypes";
import { DEFAULT_SETTINGS, readSettings, settingsKey, type KestrixSettings } from "../../src/composer/kestrixSettings";
import { canPlan, configOf, DEFAULT_FIELDS, formBlockers, kestrixAfterCreate, NO_FOLDER, NOT_INSTALLED, noWorktreesText, prefilled, UNTRUSTED, type FormContext, type MissionFields } from "../../src/missions/missionForm";
import { correctionsText, countTasks, progressText, runningText } from "../../src/missions/missionText";

const check = (patch: Partial<WorktreeCheck> = {}): WorktreeCheck => ({
  folder: "/w", repoRoot: "/w", branch: "main", head: "abc", uncommitted: [], uncommittedCount: 0, unavailable: null, ...patch,
});

const fine: FormContext = { folder: "/w", trust: "trusted", check: check(), installed: ["claude", "codex"] };
const fields = (patch: Partial<MissionFields> = {}): MissionFields => ({ ...DEFAULT_FIELDS, objective: "Add a parser", ...patch });

describe("new-mission form", () => {
  it("lists what blocks it, in order", () => {
    const cases: [string, Partial<MissionFields>, Partial<FormContext>, string[]][] = [
      ["nothing", {}, {}, []],
      ["no folder hides the rest", {}, { folder: null, trust: "restricted" }, [NO_FOLDER]],
      ["untrusted", {}, { trust: "restricted" }, [UNTRUSTED]],
      ["undecided", {}, { trust: "undecided" }, [UNTRUSTED]],
      ["trust not known yet", {}, { trust: null }, []],
      ["no repository", {}, { check: check({ unavailable: "the folder is not a git repository" }) }, [noWorktreesText("the folder is not a git repository")]],
      ["planner missing", { planner: "codex" }, { installed: ["claude"] }, [NOT_INSTALLED]],
      ["worker missing", { worker: "codex" }, { installed: ["claude"] }, [NOT_INSTALLED]],
      ["agents not detected yet", {}, { installed: null }, []],
      ["all at once", { worker: "codex" }, { trust: "restricted", check: check({ unavailable: "no commits" }), installed: ["claude"] },
        [UNTRUSTED, noWorktreesText("no commits"), NOT_INSTALLED]],
    ];
    for (const [name, f, c, notes] of cases) expect(formBlockers(fields(f), { ...fine, ...c }), name).toEqual(notes);
    expect(noWorktreesText("the folder is not a git repository")).toBe("Every task gets a git worktree of its own, which is not possible here: the folder is not a git repository.");
  });

  it("enables Plan Mission only when it may start", () => {
    const dirty = check({ uncommitted: ["a.ts"], uncommittedCount: 1 });
    const cases: [string, Partial<MissionFields>, Partial<FormContext>, boolean, boolean][] = [
      ["ready", {}, {}, false, true],
      ["busy", {}, {}, true, false],
      ["blank objective", { objective: " \n\t " }, {}, false, false],
      ["objective of 6000 characters after trimming", { objective: `  ${"é".repeat(6000)}  ` }, {}, false, true],
      ["objective of 6001 characters", { objective: "x".repeat(6001) }, {}, false, false],
      ["worktree check not answered", {}, { check: null }, false, false],
      ["blocked", {}, { trust: "restricted" }, false, false],
      ["uncommitted changes not acknowledged", {}, { check: dirty }, false, false],
      ["uncommitted changes acknowledged", { allowUncommitted: true }, { check: dirty }, false, true],
    ];
    for (const [name, f, c, busy, ok] of cases) expect(canPlan(fields(f), { ...fine, ...c }, busy), name).toBe(ok);
  });

  it("sends a trimmed configuration, with no command as null", () => {
    expect(configOf(fields({ objective: "  Add a parser \n", verifyCommand: "  npm test \n", maxParallel: 3, maxRounds: 0, mode: "auto" }))).toEqual({
      objective: "Add a parser", planner: "claude", worker: "claude", mode: "auto", maxParallel: 3, maxRounds: 0,
      verifyCommand: "npm test", verifyTimeoutSecs: 600, allowUncommitted: false,
    });
    expect(configOf(fields({ verifyCommand: "   " })).verifyCommand).toBeNull();
  });
});

describe("mission texts", () => {
  it("words progress and running time", () => {
    expect(progressText({ state: "planning" }, { total: 0, done: 0, busy: 0, stopped: 0 })).toBe("planning");
    expect(progressText({ state: "failed" }, { total: 0, done: 0, busy: 0, stopped: 0 })).toBe("no tasks");
    expect(progressText({ state: "running" }, { total: 4, done: 1, busy: 2, stopped: 0 })).toBe("1/4 done");
    expect(progressText({ state: "failed" }, { total: 4, done: 1, busy: 0, stopped: 2 })).toBe("1/4 done, 2 stopped");
    const times: [number, string][] = [[0, "0s"], [59_999, "59s"], [60_000, "1m 00s"], [187_000, "3m 07s"], [3_900_000, "1h 05m"]];
    for (const [ms, text] of times) expect(runningText(ms)).toBe(text);
  });

  it("counts tasks by state as the list does", () => {
    const states = ["pending", "ready", "running", "verifying", "done", "blocked", "failed", "cancelled"] as const;
    expect(countTasks(states.map((state) => ({ state })))).toEqual({ total: 8, done: 1, busy: 2, stopped: 3 });
  });
});

describe("the folder's KESTRIX settings in the new-mission form", () => {
  const kestrix = (patch: Partial<KestrixSettings> = {}): KestrixSettings => ({ ...DEFAULT_SETTINGS, ...patch });

  it("fill the command only where the field is empty, and the time-out while it holds the default", () => {
    const cases: [string, Partial<MissionFields>, Partial<KestrixSettings>, string, number][] = [
      ["empty field takes the folder's command", {}, { command: " make check ", timeoutSecs: 120 }, "make check", 120],
      ["blank field counts as empty", { verifyCommand: "   " }, { command: "npm test" }, "npm test", 600],
      ["a typed command stays", { verifyCommand: "cargo test" }, { command: "npm test" }, "cargo test", 600],
      ["a changed time-out stays", { verifyTimeoutSecs: 90 }, { timeoutSecs: 1200 }, "", 90],
      ["nothing stored leaves the form empty", {}, {}, "", 600],
    ];
    for (const [name, f, k, command, timeout] of cases) {
      const got = prefilled(fields(f), kestrix(k));
      expect([got.verifyCommand, got.verifyTimeoutSecs], name).toEqual([command, timeout]);
      expect(got.objective, name).toBe("Add a parser");
    }
  });

  it("keep a mission's command only when the folder had none", () => {
    const config = (verifyCommand: string | null) => configOf(fields({ verifyCommand: verifyCommand ?? "" }));
    expect(kestrixAfterCreate(kestrix({ maxRounds: 4 }), config("make test"))).toEqual(kestrix({ maxRounds: 4, command: "make test" }));
    expect(kestrixAfterCreate(kestrix({ command: "npm test" }), config("make test"))).toBeNull();
    expect(kestrixAfterCreate(kestrix(), config(null))).toBeNull();
  });

  it("read a stored value field by field, keeping defaults for what is wrong", () => {
    const cases: [string, unknown, KestrixSettings][] = [
      ["nothing stored", null, kestrix()],
      ["not an object", ["npm test"], kestrix()],
      ["all fields", { command: "make", maxRounds: 0, timeoutSecs: 3600, focus: "security", review: true },
        kestrix({ command: "make", maxRounds: 0, timeoutSecs: 3600, focus: "security", review: true })],
      ["out of range and wrong types", { command: 5, maxRounds: 6, timeoutSecs: 9.5, focus: "speed", review: "yes" }, kestrix()],
      ["time-out below the least", { command: "make", timeoutSecs: 9 }, kestrix({ command: "make" })],
    ];
    for (const [name, stored, want] of cases) expect(readSettings(stored), name).toEqual(want);
    expect(settingsKey("/home/me/repo")).toBe("kestrix:/home/me/repo");
    expect(settingsKey(null)).toBe("kestrix:-");
  });
});

describe("the report's correction rounds", () => {
  it.each([
    ["none needed, verified", [{ key: "t1", rounds: 0, position: 0 }], true, "No task needed a correction round."],
    ["none needed, nothing verified", [{ key: "t1", rounds: 0, position: 0 }], false, null],
    ["in plan order", [{ key: "t4", rounds: 2, position: 3 }, { key: "t1", rounds: 0, position: 0 }, { key: "t2", rounds: 1, position: 1 }], true, "Needed correction rounds: t2 (1), t4 (2)."],
  ])("%s", (_, tasks, verified, text) => {
    expect(correctionsText(tasks, verified)).toBe(text);
  });
});
