import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const ipc = vi.hoisted(() => ({
  answers: new Map<string, (args: Record<string, unknown>) => unknown>(),
  calls: [] as [string, Record<string, unknown>][],
  uncommitted: 0,
  confirmAnswer: true,
  confirms: [] as string[],
  toasts: [] as string[],
  revealed: [] as number[],
}));
vi.mock("../../src/ipc/transport", async (original) => ({
  ...(await original<typeof import("../../src/ipc/transport")>()),
  invoke: async (command: string, args: Record<string, unknown> = {}) => {
    ipc.calls.push([command, args]);
    if (command === "worktree_check") {
      return { folder: "/w", repoRoot: "/w", branch: "main", head: "h", uncommitted: [], uncommittedCount: ipc.uncommitted, unavailable: null };
    }
    const answer = ipc.answers.get(command);
    if (answer) return answer(args);
    if (command.startsWith("vantor_")) throw { kind: "Internal", message: `no answer for ${command}` };
    return new Promise(() => undefined);
  },
}));
vi.mock("../../src/ipc/events", () => ({ listen: async () => () => undefined, listenEffect: () => () => undefined }));
vi.mock("../../src/ui/dialogs", () => ({
  confirm: async (title: string) => {
    ipc.confirms.push(title);
    return ipc.confirmAnswer;
  },
}));
vi.mock("../../src/ui/notify", () => ({
  notify: (_kind: string, text: string) => ipc.toasts.push(text),
  notifyFailure: (action: string, error: string) => ipc.toasts.push(`${action}: ${error}`),
}));
vi.mock("../../src/sessions/revealSession", () => ({ revealSession: (s: { id: number }) => ipc.revealed.push(s.id) }));

import type { MissionState, MissionTask, MissionView, TaskState } from "../../src/ipc/vantor";
import MissionPane from "../../src/missions/MissionPane";
import { NewMissionForm } from "../../src/missions/NewMissionForm";
import { trustStore } from "../../src/workspace/trust";
import { workspaceStore } from "../../src/workspace/workspaceStore";
import { missionsStore, resetMissionsForTests } from "../../src/missions/missionStore";
import { sessionsStore, useSessions } from "../../src/sessions/useSessions";
import type { SessionView } from "../../src/sessions/types";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;

function task(id: string, key: string, position: number, state: TaskState = "pending", extra: Partial<MissionTask> = {}): MissionTask {
  return {
    id, missionId: "vm1", key, position, title: `Title ${key}`, detail: `Do ${key}`, scope: [`src/${key}.ts`], engine: "claude", state, rounds: 0,
    worktreeId: null, conversationId: null, summary: null, verification: null, error: null, startedMs: null, finishedMs: null, updatedMs: 0, ...extra,
  };
}

function missionView(state: MissionState, tasks: MissionTask[], extra: Partial<MissionView> = {}, mission: Partial<MissionView["mission"]> = {}): MissionView {
  return {
    mission: {
      id: "vm1", repoRoot: "/w", folder: "/w", objective: "Split the parser", state, planner: "claude", worker: "codex", mode: "editAuto", maxParallel: 2,
      maxRounds: 2, verifyCommand: "npm test", verifyTimeoutSecs: 600, allowUncommitted: false, worktreeMission: null, plannerConversation: null,
      report: null, error: null, createdMs: 0, updatedMs: 0, ...mission,
    },
    tasks,
    // b builds on a; c builds on a and b.
    edges: tasks.length === 3 ? [{ fromTask: "ta", toTask: "tb" }, { fromTask: "ta", toTask: "tc" }, { fromTask: "tb", toTask: "tc" }] : [],
    events: [{ id: 1, missionId: "vm1", taskId: null, atMs: 0, kind: "planned", detail: "a plan of 3 tasks was given; it waits for your approval" }],
    sessions: {},
    plannerSession: null,
    review: null,
    ...extra,
  };
}

const threeTasks = () => [task("ta", "a", 0), task("tb", "b", 1), task("tc", "c", 2)];

async function show(view: MissionView): Promise<void> {
  ipc.answers.set("vantor_view", () => structuredClone(view));
  ipc.answers.set("vantor_list", () => []);
  // Every picture is a fresh pane, as opening one is.
  act(() => root.unmount());
  root = createRoot(host);
  await act(async () => root.render(<MissionPane id="pane-1" type="vantor" title="VANTOR" params={{ missionId: "vm1" }} />));
}

const buttons = () => [...host.querySelectorAll<HTMLButtonElement>(".zv-vantor-head-actions button")].map((b) => b.textContent || b.getAttribute("aria-label"));
function button(text: string): HTMLButtonElement {
  const found = [...host.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === text || b.getAttribute("aria-label") === text);
  if (!found) throw new Error(`no button ${text}`);
  return found;
}
async function click(el: Element): Promise<void> {
  await act(async () => (el as HTMLElement).click());
}
async function type(el: HTMLInputElement | HTMLTextAreaElement, value: string): Promise<void> {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const sent = (command: string) => ipc.calls.filter(([c]) => c === command).map(([, a]) => a);

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  resetMissionsForTests();
  ipc.answers.clear();
  ipc.calls.length = 0;
  ipc.toasts.length = 0;
  ipc.confirms.length = 0;
  ipc.revealed.length = 0;
  ipc.uncommitted = 0;
  ipc.confirmAnswer = true;
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  sessionsStore.set({ sessions: [], polledAt: 0, agents: null, detecting: false, stats: null });
});

describe("mission pane", () => {
  it("offers the actions each state allows", async () => {
    const worked = [task("ta", "a", 0, "cancelled", { worktreeId: "wt1" })];
    const cases: [string, MissionView, string[]][] = [
      ["ready", missionView("ready", threeTasks()), ["Approve and Run", "Plan Again", "Cancel", "Delete Mission"]],
      ["planning, planner known", missionView("planning", [], { plannerSession: 7 }), ["Planner", "Cancel"]],
      ["planning, planner not started", missionView("planning", []), ["Cancel"]],
      ["running", missionView("running", threeTasks()), ["Cancel"]],
      ["cancelled with worktrees", missionView("cancelled", worked), ["Resume", "Delete Mission"]],
      ["failed before any task started", missionView("failed", threeTasks()), ["Plan Again", "Delete Mission"]],
      ["done with a review", missionView("done", worked, { review: { reviewPath: "/r" } as MissionView["review"] }), ["Review", "Delete Mission"]],
      ["draft", missionView("draft", []), []],
    ];
    for (const [name, view, expected] of cases) {
      resetMissionsForTests();
      await show(view);
      expect(buttons(), name).toEqual(expected);
    }
  });

  it("asks before approving over uncommitted changes; Not Now calls nothing, Start from HEAD approves with them", async () => {
    ipc.uncommitted = 2;
    ipc.answers.set("vantor_approve", () => null);
    await show(missionView("ready", threeTasks()));
    await click(button("Approve and Run"));
    expect(host.textContent).toContain("Your checkout has uncommitted changes.");
    await click(button("Not Now"));
    expect(host.textContent).not.toContain("Your checkout has uncommitted changes.");
    expect(sent("vantor_approve")).toEqual([]);
    await click(button("Approve and Run"));
    await click(button("Start from HEAD"));
    expect(sent("vantor_approve")).toEqual([{ id: "vm1", allowUncommitted: true }]);
  });

  it("approves at once over a clean checkout, and without a check when the mission allows uncommitted changes", async () => {
    ipc.answers.set("vantor_approve", () => null);
    await show(missionView("ready", threeTasks()));
    await click(button("Approve and Run"));
    expect(sent("vantor_approve")).toEqual([{ id: "vm1", allowUncommitted: false }]);
    expect(sent("worktree_check")).toHaveLength(1);

    ipc.calls.length = 0;
    ipc.uncommitted = 3;
    resetMissionsForTests();
    await show(missionView("ready", threeTasks(), {}, { allowUncommitted: true }));
    await click(button("Approve and Run"));
    expect(sent("worktree_check")).toEqual([]);
    expect(sent("vantor_approve")).toEqual([{ id: "vm1", allowUncommitted: false }]);
  });

  it("shows a refused approval as a toast and reloads", async () => {
    ipc.answers.set("vantor_approve", () => {
      throw { kind: "Conflict", message: "open the mission's folder first" };
    });
    await show(missionView("ready", threeTasks()));
    ipc.calls.length = 0;
    await click(button("Approve and Run"));
    expect(ipc.toasts).toEqual(["The plan could not start: open the mission's folder first"]);
    expect(sent("vantor_view")).toHaveLength(1);
    expect(sent("vantor_list")).toHaveLength(1);
  });

  it("edits a task by sending the whole plan in position order", async () => {
    ipc.answers.set("vantor_set_plan", () => null);
    await show(missionView("ready", threeTasks()));
    await click(host.querySelector("[data-task=b]")!);
    await click(button("Edit"));
    await type(host.querySelector<HTMLInputElement>("input[aria-label=Title]")!, "Parse the header");
    await type(host.querySelector<HTMLInputElement>("input[aria-label='Files in scope']")!, "src/header.ts, , src/cli.ts ");
    await click(button("Save"));
    expect(sent("vantor_set_plan")).toEqual([{
      id: "vm1",
      plan: [
        { key: "a", title: "Title a", detail: "Do a", scope: ["src/a.ts"], dependsOn: [] },
        { key: "b", title: "Parse the header", detail: "Do b", scope: ["src/header.ts", "src/cli.ts"], dependsOn: ["a"] },
        { key: "c", title: "Title c", detail: "Do c", scope: ["src/c.ts"], dependsOn: ["a", "b"] },
      ],
    }]);
    expect(host.querySelector("input[aria-label=Title]")).toBeNull();
  });

  it("keeps the edit form open and says why when the plan is refused", async () => {
    ipc.answers.set("vantor_set_plan", () => {
      throw { kind: "Conflict", message: "the plan can be edited only while it waits for approval" };
    });
    await show(missionView("ready", threeTasks()));
    await click(host.querySelector("[data-task=a]")!);
    await click(button("Edit"));
    await click(button("Save"));
    expect(ipc.toasts).toEqual(["The plan could not be changed: the plan can be edited only while it waits for approval"]);
    expect(host.querySelector("input[aria-label=Title]")).not.toBeNull();
  });

  it("removes a task from the plan and from the others' dependencies, but never the last one", async () => {
    ipc.answers.set("vantor_set_plan", () => null);
    await show(missionView("ready", threeTasks()));
    await click(host.querySelector("[data-task=a]")!);
    await click(button("Remove from Plan"));
    expect(sent("vantor_set_plan")[0].plan).toEqual([
      { key: "b", title: "Title b", detail: "Do b", scope: ["src/b.ts"], dependsOn: [] },
      { key: "c", title: "Title c", detail: "Do c", scope: ["src/c.ts"], dependsOn: ["b"] },
    ]);

    resetMissionsForTests();
    await show(missionView("ready", [task("ta", "a", 0)]));
    await click(host.querySelector("[data-task=a]")!);
    expect(() => button("Remove from Plan")).toThrow();
    expect(() => button("Edit")).not.toThrow();
  });

  it("offers no editing once the mission runs", async () => {
    await show(missionView("running", threeTasks()));
    await click(host.querySelector("[data-task=a]")!);
    expect(() => button("Edit")).toThrow();
    expect(() => button("Remove from Plan")).toThrow();
  });

  it("cancels only after the confirmation", async () => {
    ipc.answers.set("vantor_cancel", () => null);
    await show(missionView("running", threeTasks()));
    ipc.confirmAnswer = false;
    await click(button("Cancel"));
    expect(ipc.confirms).toEqual(["Cancel the mission?"]);
    expect(sent("vantor_cancel")).toEqual([]);
    ipc.confirmAnswer = true;
    await click(button("Cancel"));
    expect(sent("vantor_cancel")).toEqual([{ id: "vm1" }]);
  });

  it("deletes a mission: the view is forgotten and the pane falls back to nothing of it", async () => {
    ipc.answers.set("vantor_delete", () => null);
    await show(missionView("done", threeTasks()));
    await click(button("Delete Mission"));
    expect(sent("vantor_delete")).toEqual([{ id: "vm1" }]);
    expect(missionsStore.get().views.vm1).toBeUndefined();

    resetMissionsForTests();
    ipc.answers.set("vantor_delete", () => {
      throw { kind: "Conflict", message: "a mission at work cannot be deleted; cancel it first" };
    });
    await show(missionView("done", threeTasks()));
    await click(button("Delete Mission"));
    expect(ipc.toasts).toEqual(["The mission could not be deleted: a mission at work cannot be deleted; cancel it first"]);
    expect(missionsStore.get().views.vm1).toBeDefined();
  });

  it("opens a task's session, refreshing the sessions when it is not known yet", async () => {
    const session = { id: 41, running: true, chatState: "needsAnswer" } as SessionView;
    sessionsStore.set({ sessions: [session], polledAt: 0, agents: null, detecting: false, stats: null });
    await show(missionView("running", [task("ta", "a", 0, "running", { startedMs: Date.now() })], { sessions: { ta: 41 } }));
    expect(host.querySelector("[data-task=a] .zv-vantor-needs")?.textContent).toBe("needs you");
    await click(host.querySelector("[data-task=a]")!);
    expect(ipc.revealed).toEqual([41]);
    expect(host.querySelector("[data-details=a]")).not.toBeNull();

    // A session the poll has not brought yet is looked for once more; one that never comes is said so.
    const refresh = vi.spyOn(useSessions, "refresh").mockImplementation(async () => {
      sessionsStore.set((s) => ({ ...s, sessions: [...s.sessions, { id: 42, running: false } as SessionView] }));
    });
    await show(missionView("running", [task("ta", "a", 0, "done"), task("tb", "b", 1, "done")], { sessions: { ta: 42, tb: 43 } }));
    await click(host.querySelector("[data-task=a]")!);
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(ipc.revealed).toEqual([41, 42]);
    expect(button("Open Session (ended)")).toBeDefined();
    await click(host.querySelector("[data-task=b]")!);
    expect(refresh).toHaveBeenCalledTimes(2);
    expect(ipc.revealed).toEqual([41, 42]);
    expect(ipc.toasts).toEqual(["Session #43 is no longer there."]);
    refresh.mockRestore();
  });

  it("shows why a mission cannot be shown", async () => {
    ipc.answers.set("vantor_view", () => {
      throw { kind: "NotFound", message: "not found: there is no VANTOR mission vm1" };
    });
    await act(async () => root.render(<MissionPane id="pane-1" type="vantor" title="VANTOR" params={{ missionId: "vm1" }} />));
    expect(host.textContent).toContain("This mission cannot be shown: not found: there is no VANTOR mission vm1");
  });

  it("reads the report of a finished mission", async () => {
    const item = (key: string, files: string[], note = "") => ({ key, title: `Title ${key}`, files, note });
    const report = {
      summary: "2 of 3 tasks merged into vantor/review-vm1.", integrated: [item("a", ["x.ts"]), item("b", ["y.ts", "z.ts"])], notIntegrated: [],
      failed: [item("c", [], "verification failed after 2 corrections")], blocked: [], cancelled: [], unverified: false,
      finalVerification: { startedMs: 0, durationMs: 4200, exitCode: 0, timedOut: false, passed: true, output: " all good \n" },
      reviewBranch: "vantor/review-vm1", reviewPath: "/r", reviewCommit: "c1",
    };
    await show(missionView("done", [task("ta", "a", 0, "done"), task("tb", "b", 1, "done"), task("tc", "c", 2, "failed")], {}, { report }));
    const shown = host.querySelector("[aria-label=Report]")!;
    expect(shown.textContent).toContain("2 of 3 tasks merged into vantor/review-vm1.");
    expect(shown.textContent).toContain("Passed · exit code 0 · 4s");
    expect(shown.querySelector("pre")!.textContent).toBe("all good");
    expect(shown.querySelector("[data-report=Merged]")!.textContent).toContain("Title b · 2 files");
    expect(shown.querySelector("[data-report=Merged]")!.textContent).toContain("Title a · 1 file");
    expect(shown.querySelector("[data-report=Failed]")!.textContent).toContain("verification failed after 2 corrections");
    expect(shown.querySelector("[data-report=Blocked]")).toBeNull();
    expect(host.textContent).toContain("Progress2/3 done, 1 stopped");
  });
});

describe("new-mission form", () => {
  async function showForm(onCreated: (m: unknown) => void): Promise<void> {
    workspaceStore.set({ info: { roots: ["/w"], name: "w" }, expanded: [] });
    trustStore.set({ root: "/w", state: "trusted" });
    sessionsStore.set({ sessions: [], polledAt: 0, agents: [{ id: "claude", path: "/bin/claude" } as never], detecting: false, stats: null });
    ipc.answers.set("vantor_list", () => []);
    await act(async () => root.render(<NewMissionForm onCreated={onCreated} />));
  }

  afterEach(() => {
    workspaceStore.set({ info: null, expanded: [] });
    trustStore.set({ root: null, state: null });
  });

  it("creates the mission from its fields, or shows the refusal in place", async () => {
    const created: unknown[] = [];
    await showForm((m) => created.push(m));
    const plan = button("Plan Mission");
    expect(plan.disabled).toBe(true);
    expect(host.querySelector("option[value=codex]")!.textContent).toBe("Codex (not installed)");
    await type(host.querySelector<HTMLTextAreaElement>("textarea[aria-label=Objective]")!, "  Add a lexer  ");
    await type(host.querySelector<HTMLInputElement>("input[aria-label='Verification command']")!, " npm test ");
    expect(plan.disabled).toBe(false);

    ipc.answers.set("vantor_create", () => {
      throw { kind: "Conflict", message: "VANTOR's agents run without their own folder trust prompt, so a mission needs a folder you trust: trust this folder first." };
    });
    await click(plan);
    expect(host.querySelector("[role=alert]")!.textContent).toBe("VANTOR's agents run without their own folder trust prompt, so a mission needs a folder you trust: trust this folder first.");
    expect(created).toEqual([]);

    ipc.answers.set("vantor_create", () => ({ id: "vm12345678", state: "planning" }));
    await click(plan);
    expect(sent("vantor_create").at(-1)).toEqual({
      config: { objective: "Add a lexer", planner: "claude", worker: "claude", mode: "editAuto", maxParallel: 2, maxRounds: 2, verifyCommand: "npm test", verifyTimeoutSecs: 600, allowUncommitted: false },
      plan: null,
    });
    expect(created).toEqual([{ id: "vm12345678", state: "planning" }]);
    expect(host.querySelector("[role=alert]")).toBeNull();
    expect(sent("vantor_list").length).toBeGreaterThan(0);
  });

  it("waits for the uncommitted changes to be acknowledged", async () => {
    ipc.uncommitted = 1;
    await showForm(() => undefined);
    await type(host.querySelector<HTMLTextAreaElement>("textarea[aria-label=Objective]")!, "Add a lexer");
    expect(button("Plan Mission").disabled).toBe(true);
    await click(host.querySelector("input[type=checkbox]")!);
    expect(button("Plan Mission").disabled).toBe(false);
  });
});
