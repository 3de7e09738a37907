import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.setConfig({ testTimeout: 30_000 });

// Launch settings remembered per agent, and changing them on an agent pane.

const prefs = vi.hoisted(() => new Map<string, unknown>());

vi.mock("../../src/ipc/api", () => ({
  api: {
    core: {
      prefsGet: async ({ key }: { key: string }) => prefs.get(key) ?? null,
      prefsSet: async ({ key, value }: { key: string; value: unknown }) => void prefs.set(key, value),
    },
  },
}));

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const { rememberLaunch, withRememberedLaunch } = await import("../../src/terminal/launchSettings");
const { changeLaunchSettings } = await import("../../src/terminal/agentControls");
const { setDockApi } = await import("../../src/dock/dock");
const { agentActivityStore, resetAgentActivityForTests } = await import("../../src/sessions/useAgentActivity");
const { sessionsStore, resetSessionsForTests } = await import("../../src/sessions/useSessions");
const { workspaceStore } = await import("../../src/workspace/workspaceStore");
const { uiStore } = await import("../../src/ui/useUi");
const { resolveDialog } = await import("../../src/ui/dialogs");
const { createStore } = await import("../../src/store/store");
type PaneTerminal = import("../../src/terminal/paneTerminal").PaneTerminal;

const remembered = { mode: "plan", effort: "high", model: "opus" };

beforeEach(() => {
  prefs.clear();
  workspaceStore.update({ info: { roots: ["/w/shop"] } as never });
});

describe("remembered launch settings", () => {
  it.each([
    ["a new agent pane takes them", { kind: "agent", agentId: "claude" }, remembered],
    ["a teammate's pane keeps its own model", { kind: "agent", agentId: "claude", profileId: "t1" }, { mode: "plan", effort: "high" }],
    ["a pane naming any setting keeps its own", { kind: "agent", agentId: "claude", model: null }, { model: null }],
    ["a shell takes none", { kind: "shell", agentId: null }, {}],
  ])("%s", async (_name, params, applied) => {
    prefs.set("launch:claude", remembered);
    const out = await withRememberedLaunch(params);
    const picked = Object.fromEntries(["mode", "effort", "model"].filter((k) => k in out).map((k) => [k, out[k]]));
    expect(picked).toEqual(applied);
  });

  it("falls back to the folder's entry, and a teammate pane does not overwrite the remembered model", async () => {
    prefs.set("launch:claude:/w/shop", remembered);
    expect(await withRememberedLaunch({ kind: "agent", agentId: "claude" })).toMatchObject(remembered);
    await rememberLaunch("claude", { mode: "auto", effort: null, model: "haiku" }, true);
    expect(prefs.get("launch:claude")).toEqual({ mode: "auto", effort: null, model: "opus" });
    await rememberLaunch("claude", { mode: "auto", effort: null, model: "haiku" }, false);
    expect(prefs.get("launch:claude")).toEqual({ mode: "auto", effort: null, model: "haiku" });
  });
});

describe("changing an agent pane's launch settings", () => {
  let host: HTMLDivElement;
  let dock: DockviewApi;

  beforeEach(() => {
    resetAgentActivityForTests();
    resetSessionsForTests();
    uiStore.update({ toasts: [], dialog: null });
    host = document.createElement("div");
    document.body.append(host);
    dock = createDockview(host, { createComponent: () => ({ element: document.createElement("div"), init: () => undefined }) });
    setDockApi(dock);
    dock.addPanel({ id: "pane-1", component: "session", title: "Claude Code", params: { kind: "agent", agentId: "claude", sessionId: 4, conversationId: "0123456789abcdef" } });
    sessionsStore.update({ agents: [{ id: "claude", name: "Claude Code", resumeById: true, namesConversations: true } as never] });
  });

  afterEach(() => {
    setDockApi(null);
    dock.dispose();
    host.remove();
  });

  function fakePane(live: boolean) {
    const relaunched: boolean[] = [];
    const pane = {
      paneId: "pane-1",
      sessionId: 4,
      phase: createStore({ phase: live ? { kind: "live" } : { kind: "exited", code: 0 } }),
      params: () => dock.getPanel("pane-1")!.params,
      relaunchAfterExit: (resume: boolean) => relaunched.push(resume),
    } as unknown as PaneTerminal;
    return { pane, relaunched };
  }

  it("a running agent asks, then restarts resuming its conversation and the timeline says why", async () => {
    const { pane, relaunched } = fakePane(true);
    let asked = "";
    const off = uiStore.subscribe(() => {
      const dialog = uiStore.get().dialog;
      if (!dialog || asked) return;
      asked = `${dialog.title} ${dialog.message}`;
      queueMicrotask(() => resolveDialog("ok"));
    });
    await changeLaunchSettings(pane, { model: "sonnet" });
    off();
    expect(asked).toBe("Restart with model sonnet? Claude Code restarts and resumes this conversation (01234567…).");
    expect(relaunched).toEqual([true]);
    expect(dock.getPanel("pane-1")!.params).toMatchObject({ model: "sonnet", sessionId: 4 });
    expect(agentActivityStore.get().events.map((e) => `${e.kind}: ${e.text}`)).toEqual(["restarted: restarted with model sonnet"]);
    await vi.waitFor(() => expect(prefs.get("launch:claude")).toEqual({ mode: null, effort: null, model: "sonnet" }), { timeout: 15_000 });
  });

  it("a stopped agent takes the change at its next start; a declined restart changes nothing", async () => {
    const stopped = fakePane(false);
    await changeLaunchSettings(stopped.pane, { effort: "low" });
    expect(uiStore.get().toasts.at(-1)?.message).toBe("effort low: applies when the agent starts.");
    expect(stopped.relaunched).toEqual([]);

    const running = fakePane(true);
    const off = uiStore.subscribe(() => uiStore.get().dialog && queueMicrotask(() => resolveDialog("cancel")));
    await changeLaunchSettings(running.pane, { mode: "auto" });
    off();
    expect(running.relaunched).toEqual([]);
    expect(dock.getPanel("pane-1")!.params).not.toHaveProperty("mode");
  });
});
