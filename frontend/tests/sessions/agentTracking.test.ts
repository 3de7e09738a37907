import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.setConfig({ testTimeout: 30_000 });

// Tracking passes over the session list and the open session panes, with a scripted back end.

const backend = vi.hoisted(() => ({ terminalList: vi.fn(), agentChatList: vi.fn(), paneStates: vi.fn() }));

vi.mock("../../src/ipc/api", () => ({
  api: {
    terminals: { terminalList: backend.terminalList },
    chat: { agentChatList: backend.agentChatList },
    composer: { paneStates: backend.paneStates },
    core: { systemStats: async () => null },
  },
}));

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const { setDockApi } = await import("../../src/dock/dock");
const { agentActivityStore, markRestarted, onAgentFinished, resetAgentActivityForTests, trackAgents } = await import("../../src/sessions/useAgentActivity");
const { resetSessionsForTests, useSessions } = await import("../../src/sessions/useSessions");

let host: HTMLDivElement;
let dock: DockviewApi;

beforeEach(() => {
  vi.resetAllMocks();
  resetSessionsForTests();
  resetAgentActivityForTests();
  backend.agentChatList.mockResolvedValue([]);
  backend.paneStates.mockImplementation(async ({ targets }: { targets: string[] }) => targets.map((target) => ({ target, composer: composer(target), kestr: null })));
  host = document.createElement("div");
  document.body.append(host);
  dock = createDockview(host, {
    createComponent: () => ({ element: document.createElement("div"), init: () => undefined }),
  });
  dock.layout(1000, 700);
  setDockApi(dock);
});

afterEach(() => {
  setDockApi(null);
  dock.dispose();
  host.remove();
});

function composer(target: string) {
  return { target, sessionId: null, engine: "claude", running: true, paused: false, pending: [], history: [], screen: null, hold: null };
}

const agent = (id: number, patch: Record<string, unknown> = {}) => ({
  id, title: `agent ${id}`, program: "claude", args: [], cwd: "/w/shop", kind: "agent", agentId: "claude", pid: 1, startedMs: Date.now() - 60_000,
  running: true, exitCode: null, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
  lastInputMs: null, lastOutputMs: null, lastOwnOutputMs: null, hook: null, ...patch,
});

const hook = (state: string) => ({ state, sinceMs: 0, event: "e", atMs: Date.now(), doing: null, prompt: "fix it", subagents: 0, conversationId: null, permissionMode: null, lastReply: null, error: null, events: 1 });

function agentPane(id: string, sessionId: number): void {
  dock.addPanel({ id, component: "session", title: "Claude Code", params: { kind: "agent", agentId: "claude", sessionId } });
}

async function pass(sessions: unknown[]): Promise<void> {
  backend.terminalList.mockResolvedValue(sessions);
  await useSessions.refresh();
  await trackAgents();
}

const eventTexts = () => agentActivityStore.get().events.map((e) => `${e.kind}: ${e.text}`).reverse();

describe("agent tracking", () => {
  it("a session younger than 3 s gets a record only once its pane shows it", async () => {
    const fresh = agent(5, { startedMs: Date.now() - 500 });
    await pass([fresh]);
    expect(agentActivityStore.get().agents[5]).toBeUndefined();
    agentPane("pane-5", 5);
    await pass([fresh]);
    expect(agentActivityStore.get().agents[5]).toMatchObject({ paneId: "pane-5", title: "Claude Code" });
    expect(eventTexts()).toEqual(["started: started in shop"]);
  });

  it("a restart shows one restarted event, no second start, and stops tracking the old session", async () => {
    agentPane("pane-1", 1);
    await pass([agent(1)]);
    markRestarted({ id: "pane-1", title: "Claude Code", engine: "claude" }, 1, "restarted with model opus");
    dock.getPanel("pane-1")!.api.updateParameters({ kind: "agent", agentId: "claude", sessionId: 2 });
    await pass([agent(1, { running: false, exitCode: 137 }), agent(2)]);
    expect(eventTexts()).toEqual(["started: started in shop", "restarted: restarted with model opus"]);
    expect(Object.keys(agentActivityStore.get().agents)).toEqual(["2"]);
  });

  it("an idle pass writes nothing, and a finished turn in a terminal pane is announced with its pane", async () => {
    agentPane("pane-3", 3);
    const finished: string[] = [];
    const off = onAgentFinished((paneId) => finished.push(paneId));
    await pass([agent(3, { hook: hook("ready") })]);
    await pass([agent(3, { hook: hook("working") })]);
    const before = agentActivityStore.get();
    let writes = 0;
    const unsubscribe = agentActivityStore.subscribe(() => (writes += 1));
    await pass([agent(3, { hook: hook("working") })]);
    expect(writes).toBe(0);
    expect(agentActivityStore.get().panes["pane-3"]).toBe(before.panes["pane-3"]);
    await pass([agent(3, { hook: hook("ready") })]);
    unsubscribe();
    off();
    expect(eventTexts().slice(1)).toEqual(["working: working on “fix it”", expect.stringMatching(/^finished: finished after \d+s$/)]);
    expect(finished).toEqual(["pane-3"]);
  });

  it("a failing pane-state call ends the pass and keeps the picture", async () => {
    agentPane("pane-4", 4);
    await pass([agent(4)]);
    const before = agentActivityStore.get();
    backend.paneStates.mockRejectedValue({ kind: "Internal", message: "busy" });
    await pass([agent(4, { running: false, exitCode: 1 })]);
    expect(agentActivityStore.get()).toBe(before);
  });
});
