import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AgentInfo } from "../../src/sessions/types";

// The launcher dialog drawn into a page, with the launch itself recorded instead of run.

// The worktree check answers when a test gives it an answer; every other call stays pending.
const worktreeCheck = vi.hoisted(() => ({ answer: null as unknown }));
vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const check = () => (worktreeCheck.answer ? Promise.resolve(worktreeCheck.answer) : pending());
  const group = new Proxy({}, { get: (_, name) => (name === "worktreeCheck" ? check : pending) });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
const launched = vi.hoisted(() => ({ calls: [] as { requests: { agentId: string; name: string; role?: string | null; task?: string | null; resume?: boolean }[]; tidy: boolean }[] }));
vi.mock("../../src/agents/launchAgents", () => ({
  launchAgents: async (requests: never, tidy: boolean) => void launched.calls.push({ requests, tidy }),
}));

const { LauncherHost } = await import("../../src/agents/LauncherDialog");
const { sessionsStore } = await import("../../src/sessions/useSessions");
const { teamStore } = await import("../../src/services/teamStore");
const { initialUi, ui, uiStore } = await import("../../src/ui/useUi");
const { workspaceStore } = await import("../../src/workspace/workspaceStore");

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function agent(id: string, name: string, extra: Partial<AgentInfo> = {}): AgentInfo {
  return {
    id, name, vendor: "", path: `/bin/${id}`, version: "1.0", versionError: null, auth: "found", authDetail: null, resumeSupported: true, noninteractive: false,
    installHint: null, acceptsPrompt: true, acceptsBriefFlag: false, acceptsModel: false, modeArgs: null, planNote: null, effortArgs: null, resumeById: false,
    namesConversations: false, canFork: false, flagCheck: null, ...extra,
  };
}

let host: HTMLDivElement;
let root: Root;
const dialog = () => host.querySelector<HTMLElement>("[role=dialog]");
const launchButton = () => host.querySelector<HTMLButtonElement>("[data-launch]")!;
const roles = () => [...host.querySelectorAll<HTMLInputElement>(".zv-launch-role")].map((i) => i.value);

function type(el: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), "value")!.set!;
  act(() => {
    setter.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function open(preset: number | null, swarm = false): void {
  act(() => ui.openLauncher(preset, swarm));
}

beforeEach(() => {
  localStorage.clear();
  launched.calls = [];
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  sessionsStore.update({ agents: [agent("claude", "Claude Code"), agent("aider", "Aider", { acceptsPrompt: false, resumeSupported: false }), agent("gemini", "Gemini CLI", { path: null })] });
  teamStore.set({ teammates: [{ id: 1, name: "Ada", role: "Reviewer", engine: "claude", brief: "Be strict", folder: "pkg", model: "" }] });
  workspaceStore.set({ info: { roots: ["/w/app"], name: "app" }, expanded: [] });
  act(() => root.render(<LauncherHost />));
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  uiStore.set({ ...initialUi });
  sessionsStore.set({ sessions: [], polledAt: 0, agents: null, detecting: false, stats: null });
  teamStore.set({ teammates: null });
  workspaceStore.set({ info: null, expanded: [] });
  worktreeCheck.answer = null;
});

describe("launcher dialog", () => {
  it("opens a preset with the installed engines in turn and the default roles, and launches them with the objective", async () => {
    open(3);
    const engines = [...host.querySelectorAll<HTMLSelectElement>(".zv-launch-engine")].map((s) => s.value);
    expect(engines).toEqual(["engine:claude", "engine:aider", "engine:claude"]);
    expect(roles()).toEqual(["Architect", "Implementation", "Research"]);
    expect([...host.querySelector(".zv-launch-engine")!.querySelectorAll("optgroup")].map((g) => g.getAttribute("label"))).toEqual(["Engines", "Teammates"]);
    type(host.querySelector("textarea")!, "Ship it");
    expect(host.querySelector(".zv-launch-objective-head")!.textContent).toBe("Shared objective (optional)7 / 6000");
    expect(host.querySelector(".zv-launch-summary")!.textContent).toContain("Agent 2 (Aider — Implementation) cannot take a first message; it starts without the objective.");
    expect(launchButton().textContent).toBe("Launch 3 agents");
    act(() => launchButton().click());
    expect(uiStore.get().launcher).toBeNull();
    expect(launched.calls).toHaveLength(1);
    expect(launched.calls[0].tidy).toBe(true);
    expect(launched.calls[0].requests.map((r) => [r.agentId, r.role, r.task === null])).toEqual([["claude", "Architect", false], ["aider", "Implementation", true], ["claude", "Research", false]]);
    expect(localStorage.getItem("zuvo.launcher.lastEngine")).toBe("claude");
  });

  it("resizes with the presets, adds and removes agents, and takes a teammate in a slot", () => {
    open(null);
    expect(roles()).toEqual([""]);
    const preset = (label: string) => [...host.querySelectorAll<HTMLButtonElement>(".zv-launcher-preset")].find((b) => b.textContent === label)!;
    act(() => preset("Pair").click());
    expect(roles()).toEqual(["Architect", "Implementation"]);
    act(() => host.querySelector<HTMLButtonElement>(".zv-launch-slots > .zv-link-btn")!.click());
    expect(host.querySelectorAll(".zv-launch-slot")).toHaveLength(3);
    act(() => host.querySelector<HTMLButtonElement>("[aria-label='Remove agent 1']")!.click());
    expect(roles()).toEqual(["Implementation", "Research"]);
    const first = host.querySelector<HTMLSelectElement>(".zv-launch-engine")!;
    act(() => {
      first.value = "team:1";
      first.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(host.querySelector(".zv-launch-teammate")!.textContent).toBe("Claude Code · pkg/ · with brief");
    expect(host.querySelector(".zv-launch-teammate")!.getAttribute("title")).toBe("Be strict");
    const role = host.querySelector<HTMLInputElement>(".zv-launch-role")!;
    act(() => role.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(launched.calls[0].requests.map((r) => [r.name, r.role])).toEqual([["Ada", "Reviewer"], ["Aider", "Research"]]);
  });

  it.each([
    { name: "a repository: the isolation text names the commit the worktrees start from", unavailable: null, launchable: true,
      text: "Each agent works in its own git worktree, a copy of the last commit (main @ 0123456), on its own branch under ZUVOFORGE's data folder. Collect, check and integrate their changes in the Review pane; your checkout is not changed." },
    { name: "no repository: Launch waits and the dialog keeps the objective", unavailable: "the folder is not a git repository", launchable: false,
      text: "All agents work in the same checkout at the same time: they can change and overwrite the same files." },
  ])("worktree mode in $name", async ({ unavailable, launchable, text }) => {
    worktreeCheck.answer = { folder: "/w/app", repoRoot: unavailable ? null : "/w/app", branch: "main", head: "0123456789", uncommitted: [], uncommittedCount: 0, unavailable };
    open(2);
    type(host.querySelector("textarea")!, "Ship it");
    await act(async () => host.querySelector<HTMLInputElement>(".zv-launch-worktrees input")!.click());
    const summary = [...host.querySelectorAll(".zv-launch-summary li")].map((li) => li.textContent);
    expect(summary).toContain(text);
    expect(launchButton().disabled).toBe(!launchable);
    if (launchable) return;
    expect(host.querySelector(".zv-launch-checkout")?.textContent).toBe("the folder is not a git repository");
    act(() => launchButton().click());
    expect(launched.calls).toEqual([]);
    expect(dialog()).not.toBeNull();
    expect(host.querySelector("textarea")!.value).toBe("Ship it");
  });

  it("closes on Escape and on a press outside without launching", () => {
    open(2);
    act(() => dialog()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(uiStore.get().launcher).toBeNull();
    open(2);
    act(() => host.querySelector(".zv-dialog-layer")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(uiStore.get().launcher).toBeNull();
    expect(launched.calls).toEqual([]);
  });

  it("takes the keyboard from the pane behind it and gives it back when it closes", async () => {
    const behind = document.createElement("textarea");
    document.body.append(behind);
    behind.focus();
    open(2);
    expect(document.activeElement).toBe(host.querySelector(".zv-launch-engine"));
    // Escape where the focus is closes the dialog instead of reaching the pane.
    act(() => document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(uiStore.get().launcher).toBeNull();
    await act(async () => await Promise.resolve());
    expect(document.activeElement).toBe(behind);

    open(3, true);
    expect(document.activeElement).toBe(host.querySelector("textarea"));
    behind.remove();
  });

  it("cannot launch without an installed agent, and lists the install hints", () => {
    act(() => sessionsStore.update({ agents: [agent("gemini", "Gemini CLI", { path: null, installHint: "npm install -g @google/gemini-cli" })] }));
    open(1);
    expect(dialog()!.textContent).toContain("No supported CLI agent was found on this machine. Install one and press re-detect:Gemini CLI: npm install -g @google/gemini-cli");
    expect(launchButton().disabled).toBe(true);
    expect(launchButton().textContent).toBe("Launch");
  });

  it("offers resume only for agents that can resume, and a resumed agent gets no objective", () => {
    open(2);
    const boxes = host.querySelectorAll<HTMLInputElement>(".zv-launch-resume input");
    expect(boxes).toHaveLength(1);
    act(() => boxes[0].click());
    type(host.querySelector("textarea")!, "Ship it");
    act(() => launchButton().click());
    expect(launched.calls[0].requests.map((r) => [r.agentId, r.resume, r.task])).toEqual([["claude", true, null], ["aider", false, null]]);
  });
});
