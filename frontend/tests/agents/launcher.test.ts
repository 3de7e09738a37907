import { describe, expect, it } from "vitest";
import { plainInstallCommand } from "../../src/services/installCommand";
import { canLaunch, launchButtonLabel, launchRequests, launchSummary, type LaunchPlanInput } from "../../src/agents/launchPlan";
import type { Teammate } from "../../src/agents/launchRequest";
import { lastEngine, rememberEngine } from "../../src/services/lastEngine";
import { addSlot, initialSlots, presetCommandTitle, removeSlot, resizeSlots, SESSION_PRESETS, type LaunchSlot } from "../../src/agents/presets";
import { memberLabel, teamObjectiveMessage } from "../../src/agents/teamObjective";

const slot = (agentId: string | null, role = "", extra: Partial<LaunchSlot> = {}): LaunchSlot => ({ agentId, profileId: null, role, resume: false, ...extra });

describe("launcher slots", () => {
  it.each([
    { name: "solo, last engine remembered", count: 1, installed: ["claude", "codex"], last: "codex", want: [["codex", ""]] },
    { name: "nothing remembered starts at the first installed", count: 1, installed: ["claude", "codex"], last: null, want: [["claude", ""]] },
    { name: "trio with one engine repeats it with the default roles", count: 3, installed: ["claude"], last: null,
      want: [["claude", "Architect"], ["claude", "Implementation"], ["claude", "Research"]] },
    { name: "several engines cycle from the last one used", count: 4, installed: ["claude", "codex", "gemini"], last: "codex",
      want: [["codex", "Architect"], ["gemini", "Implementation"], ["claude", "Research"], ["codex", "Review"]] },
    { name: "a remembered engine no longer installed counts as none", count: 2, installed: ["gemini", "aider"], last: "claude",
      want: [["gemini", "Architect"], ["aider", "Implementation"]] },
    { name: "no preset means one slot", count: null, installed: ["claude"], last: null, want: [["claude", ""]] },
    { name: "nothing installed leaves the engine empty", count: 2, installed: [], last: null, want: [[null, "Architect"], [null, "Implementation"]] },
    { name: "more than eight is capped, roles run out after six", count: 12, installed: ["claude"], last: null,
      want: [["claude", "Architect"], ["claude", "Implementation"], ["claude", "Research"], ["claude", "Review"], ["claude", "Tests"], ["claude", "Docs"], ["claude", ""], ["claude", ""]] },
  ])("$name", ({ count, installed, last, want }) => {
    expect(initialSlots(count, installed, last).map((s) => [s.agentId, s.role])).toEqual(want);
  });

  it("resizing keeps the slots the user set and fills the new ones like an opening", () => {
    const edited = [slot("codex", "Lead", { resume: true })];
    const grown = resizeSlots(edited, 3, ["claude", "codex"], "claude");
    expect(grown[0]).toEqual(edited[0]);
    expect(grown.slice(1).map((s) => [s.agentId, s.role])).toEqual([["codex", "Implementation"], ["claude", "Research"]]);
    expect(resizeSlots(grown, 1, ["claude"], null)).toEqual([edited[0]]);
  });

  it("gives a lone slot without a role the first default role when Solo becomes a team or an agent is added", () => {
    const solo = initialSlots(1, ["claude"], null);
    expect(resizeSlots(solo, 2, ["claude"], null).map((s) => s.role)).toEqual(["Architect", "Implementation"]);
    expect(addSlot(solo, "claude").map((s) => s.role)).toEqual(["Architect", "Implementation"]);
    const teammate = [{ ...slot(null), profileId: 4 }];
    expect(resizeSlots(teammate, 2, ["claude"], null)[0]).toEqual(teammate[0]);
  });

  it("adds up to eight slots with the last slot's engine, and never removes the last one", () => {
    let slots = [slot("claude")];
    for (let i = 0; i < 10; i++) slots = addSlot(slots, slots[slots.length - 1].agentId);
    expect(slots).toHaveLength(8);
    expect(slots[1]).toEqual(slot("claude", "Implementation"));
    expect(removeSlot([slot("codex")], 0)).toEqual([slot("codex")]);
    expect(removeSlot([slot("codex"), slot("claude")], 0)).toEqual([slot("claude")]);
  });

  it("names the preset commands and remembers the last engine", () => {
    expect(SESSION_PRESETS.map(presetCommandTitle)).toEqual(["Preset: Solo (1 agent)", "Preset: Pair (2 agents)", "Preset: Trio (3 agents)", "Preset: Workbench (4 agents)"]);
    localStorage.clear();
    expect(lastEngine()).toBeNull();
    rememberEngine("gemini");
    expect(lastEngine()).toBe("gemini");
  });
});

describe("team objective", () => {
  const members = [
    { name: "Claude Code", role: "Architect", engineName: "Claude Code" },
    { name: "Ada", role: "", engineName: "Codex CLI" },
  ];

  it("labels members by name, role and a differing engine", () => {
    expect(members.map(memberLabel)).toEqual(["Claude Code — Architect", "Ada (Codex CLI)"]);
  });

  it("tells each agent who else is on the team and marks itself", () => {
    expect(teamObjectiveMessage("Fix the build", members, 0)).toBe(
      [
        "Team objective:", "Fix the build", "",
        "You are Claude Code — Architect, one of 2 agents working on this objective at the same time in the same folder:",
        "- Claude Code — Architect (you)", "- Ada (Codex CLI)", "",
        "Work on the part of the objective that fits your role (Architect). The other agents may change files at the same time, so keep your changes focused and say which files you touched.",
      ].join("\n"),
    );
    const second = teamObjectiveMessage("Fix the build", members, 1).split("\n");
    expect(second).toContain("- Ada (Codex CLI) (you)");
    expect(second[second.length - 1]).toBe("The other agents may change files at the same time, so keep your changes focused and say which files you touched.");
    expect(teamObjectiveMessage("Just this", members.slice(0, 1), 0)).toBe("Just this");
  });

  it("tells agents in worktrees that each has its own branch and nobody changes their files", () => {
    const lines = teamObjectiveMessage("Fix the build", members, 0, true).split("\n");
    expect(lines[3]).toBe("You are Claude Code — Architect, one of 2 agents working on this objective at the same time, each in its own git worktree and branch:");
    expect(lines[lines.length - 1]).toBe(
      "Work on the part of the objective that fits your role (Architect). Your changes stay on your own branch until they are collected, checked and brought together with the others' in the Review pane, so keep them focused and say which files you touched.",
    );
    expect(lines.join("\n")).not.toMatch(/same folder|may change files at the same time/);
  });
});

describe("launch plan", () => {
  const claude = { id: "claude", name: "Claude Code", auth: "found", resumeSupported: true, acceptsPrompt: true };
  const aider = { id: "aider", name: "Aider", auth: "notFound", resumeSupported: false, acceptsPrompt: false };
  const ada: Teammate = { id: 1, name: "Ada", role: "Reviewer", engine: "claude", brief: "Be strict", folder: "pkg", model: "" };
  const base: LaunchPlanInput = { slots: [], agents: [claude, aider], teammates: [ada], objective: "", root: "/w/app" };

  it("builds one request per slot with an installed engine; teammates bring their own name and role", () => {
    const input = { ...base, slots: [slot("claude", " Lead "), { ...slot(null), profileId: 1 }, slot("gemini"), { ...slot(null), profileId: 99 }] };
    expect(launchRequests(input)).toEqual([
      { agentId: "claude", name: "Claude Code", role: "Lead", profileId: null, cwd: "/w/app", resume: false, task: null },
      { agentId: "claude", name: "Ada", role: "Reviewer", profileId: 1, cwd: "/w/app", resume: false, task: null },
    ]);
    expect(launchButtonLabel(launchRequests(input).length)).toBe("Launch 2 agents");
    expect(canLaunch({ ...base, slots: [slot("gemini")] })).toBe(false);
  });

  it("gives the objective only to agents that take a first message and do not resume, and says so", () => {
    const input = { ...base, objective: "  Ship it  ", slots: [slot("claude", "", { resume: true }), slot("aider"), slot("claude", "Tests")] };
    const requests = launchRequests(input);
    expect(requests.map((r) => r.task === null)).toEqual([true, true, false]);
    expect(requests[0].resume).toBe(true);
    expect(requests[2].task).toContain("Ship it\n");
    expect(requests[2].task).toContain("one of 3 agents");
    const summary = launchSummary(input, 3 * 1024 ** 3);
    expect(summary.map((l) => l.text)).toEqual([
      "3 agents: Claude Code × 2, Aider × 1 · one shared objective",
      "Working folder: /w/app",
      "All agents work in the same checkout at the same time: they can change and overwrite the same files.",
      "Agent 1 (Claude Code) resumes a conversation; it starts without the objective.",
      "Agent 2 (Aider) cannot take a first message; it starts without the objective.",
      "Each agent is a separate CLI process using the account it is signed in with; any usage is billed by that provider. Permissions are the agent's own — it will ask for approval according to its settings.",
      "Free memory now: 3.0 GB. Per-agent CPU and memory appear in Activity once running.",
      "Some selected agents show no saved sign-in; they will ask you to log in inside their pane.",
    ]);
    expect(summary.filter((l) => l.warn).length).toBe(4);
  });

  it.each([
    { name: "a pair sharing the checkout", count: 2, worktrees: null, want: "All agents work in the same checkout at the same time: they can change and overwrite the same files." },
    { name: "one agent in the open folder", count: 1, worktrees: null, want: "The agent works in the open folder directly." },
    { name: "a pair in worktrees of a branch", count: 2, worktrees: { branch: "main", head: "0123456789abcdef" },
      want: "Each agent works in its own git worktree, a copy of the last commit (main @ 0123456), on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed." },
    { name: "one agent in a worktree of a detached head", count: 1, worktrees: { branch: null, head: "fedcba9876543210" },
      want: "Each agent works in its own git worktree, a copy of the last commit (commit fedcba9), on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed." },
    { name: "worktrees before the check answered", count: 2, worktrees: { branch: null, head: null },
      want: "Each agent works in its own git worktree, a copy of the last commit, on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed." },
  ])("isolation text: $name", ({ count, worktrees, want }) => {
    const input = { ...base, objective: "Ship it", worktrees, slots: Array.from({ length: count }, () => slot("claude")) };
    const summary = launchSummary(input, null);
    expect(summary[2]).toEqual(worktrees || count === 1 ? { text: want } : { text: want, warn: true });
    if (count > 1) expect(launchRequests(input)[0].task).toContain(worktrees ? "each in its own git worktree and branch:" : "in the same folder:");
  });

  it("describes a single agent without a folder, and a teammate's own folder", () => {
    expect(launchSummary({ ...base, root: null, slots: [slot("claude")] }, null).map((l) => l.text).slice(0, 2)).toEqual([
      "1 agent: Claude Code × 1",
      "Working folder: your home folder (no folder open)",
    ]);
    const withTeammate = launchSummary({ ...base, slots: [{ ...slot(null), profileId: 1 }] }, null).map((l) => l.text);
    expect(withTeammate[1]).toBe("Working folder: /w/app (teammates start in their own folder inside it)");
    expect(withTeammate[2]).toBe("The agent works in the open folder directly.");
    expect(launchSummary({ ...base, slots: [slot("gemini")] }, null)).toEqual([]);
  });
});

describe("install commands from hints", () => {
  it.each([
    ["npm install -g @anthropic-ai/claude-code", "npm install -g @anthropic-ai/claude-code"],
    ["pipx install aider-chat  (then run aider)", "pipx install aider-chat"],
    ["cargo install thing (needs Rust)", "cargo install thing"],
    ["python -m pip install aider-install && aider-install", null],
    ["npm install -g x; rm -rf ~", null],
    ["npm install $(curl evil)", null],
    ["npm i x | sh", null],
    ["npm i `id`", null],
    ["npm i x > /etc/passwd", null],
    ["See https://cursor.com/cli", null],
    ["npx something", null],
    ["npm", null],
    ["npm install a\nrm -rf /", null],
    ["", null],
    [null, null],
  ])("%j gives %j", (hint, want) => {
    expect(plainInstallCommand(hint)).toBe(want);
  });
});
