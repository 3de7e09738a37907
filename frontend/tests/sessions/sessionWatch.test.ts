import { createDockview, type DockviewApi } from "dockview";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The session picture follows the back end's events and the clock's few moments; nothing polls.

const backend = vi.hoisted(() => ({
  terminalList: vi.fn(),
  agentChatList: vi.fn(),
  paneStates: vi.fn(),
  systemStats: vi.fn(),
  agentsDetect: vi.fn(),
}));
const socket = vi.hoisted(() => ({ handlers: new Map<string, (payload: unknown) => void>(), reconnects: new Set<() => void>() }));

vi.mock("../../src/ipc/api", () => ({
  api: {
    terminals: { terminalList: backend.terminalList },
    chat: { agentChatList: backend.agentChatList },
    composer: { paneStates: backend.paneStates },
    core: { systemStats: backend.systemStats },
    agents: { agentsDetect: backend.agentsDetect },
  },
}));

vi.mock("../../src/ipc/events", () => ({
  listen: async (name: string, handler: (payload: unknown) => void) => {
    socket.handlers.set(name, handler);
    return () => socket.handlers.delete(name);
  },
  listenEffect: (name: string, handler: (payload: unknown) => void) => {
    socket.handlers.set(name, handler);
    return () => socket.handlers.delete(name);
  },
}));

vi.mock("../../src/ipc/transport", () => ({
  onSocketReconnect: (hook: () => void) => {
    socket.reconnects.add(hook);
    return () => socket.reconnects.delete(hook);
  },
  onSocketMessage: () => () => undefined,
  sendSocket: async () => undefined,
}));

(globalThis as { ResizeObserver?: unknown }).ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};

const { setDockApi } = await import("../../src/dock/dock");
const { resetAgentActivityForTests, startAgentTracking } = await import("../../src/sessions/useAgentActivity");
const { resetSessionsForTests, sessionsStore, startSessionWatch } = await import("../../src/sessions/useSessions");

const NOW = 1_700_000_000_000;
const agent = (id: number, patch: Record<string, unknown> = {}) => ({
  id, title: `agent ${id}`, program: "claude", args: [], cwd: "/w/shop", kind: "agent", agentId: "claude", pid: 1, startedMs: NOW - 60_000,
  running: true, exitCode: null, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
  lastInputMs: null, lastOutputMs: NOW - 30_000, lastOwnOutputMs: NOW - 30_000, hook: null, ...patch,
});

/** Lets the answers in flight land: the mocked commands resolve on the next turns. */
async function settle(): Promise<void> {
  for (let i = 0; i < 20; i += 1) await Promise.resolve();
}

const fire = (name: string) => socket.handlers.get(name)?.(null);

let host: HTMLDivElement;
let dock: DockviewApi;
let stops: (() => void)[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: NOW });
  vi.resetAllMocks();
  resetSessionsForTests();
  resetAgentActivityForTests();
  socket.handlers.clear();
  socket.reconnects.clear();
  backend.agentChatList.mockResolvedValue([]);
  backend.systemStats.mockResolvedValue(null);
  backend.agentsDetect.mockResolvedValue([]);
  backend.paneStates.mockImplementation(async ({ targets }: { targets: string[] }) =>
    targets.map((target) => ({ target, composer: { target, sessionId: null, engine: "claude", running: true, paused: false, pending: [], history: [], screen: null, hold: null }, kestr: null })),
  );
  host = document.createElement("div");
  document.body.append(host);
  dock = createDockview(host, { createComponent: () => ({ element: document.createElement("div"), init: () => undefined }) });
  dock.layout(1000, 700);
  setDockApi(dock);
});

afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  setDockApi(null);
  dock.dispose();
  host.remove();
  vi.useRealTimers();
});

function watch(): void {
  stops.push(startSessionWatch(), startAgentTracking());
}

describe("session watch", () => {
  it("an event refreshes the list; an equal answer keeps the same array, so no view redraws", async () => {
    backend.terminalList.mockResolvedValue([agent(1)]);
    watch();
    await settle();
    expect(sessionsStore.get().sessions.map((s) => s.id)).toEqual([1]);

    backend.terminalList.mockResolvedValue([agent(1), agent(2)]);
    fire("sessions-changed");
    await settle();
    const list = sessionsStore.get().sessions;
    expect(list.map((s) => s.id)).toEqual([1, 2]);

    let redraws = 0;
    const off = sessionsStore.subscribe(() => {
      if (sessionsStore.get().sessions !== list) redraws += 1;
    });
    fire("sessions-changed");
    fire("agent-hook");
    await settle();
    off();
    expect(backend.terminalList.mock.calls.length).toBeGreaterThanOrEqual(3);
    expect(sessionsStore.get().sessions).toBe(list);
    expect(redraws).toBe(0);
  });

  it("at rest nothing asks the back end again, however long; a reconnection does", async () => {
    dock.addPanel({ id: "pane-1", component: "session", title: "Claude Code", params: { kind: "agent", agentId: "claude", sessionId: 1 } });
    backend.terminalList.mockResolvedValue([agent(1)]);
    watch();
    await settle();
    const lists = backend.terminalList.mock.calls.length;
    const states = backend.paneStates.mock.calls.length;
    expect(lists).toBe(1);
    expect(states).toBeGreaterThanOrEqual(1);

    for (let s = 0; s < 120; s += 1) {
      await vi.advanceTimersByTimeAsync(1000);
    }
    expect(backend.terminalList.mock.calls.length).toBe(lists);
    expect(backend.agentChatList.mock.calls.length).toBe(lists);
    expect(backend.paneStates.mock.calls.length).toBe(states);

    for (const hook of socket.reconnects) hook();
    await settle();
    expect(backend.terminalList.mock.calls.length).toBe(lists + 1);
  });

  it("a working agent is looked at again when its working window ends, and not after", async () => {
    backend.terminalList.mockResolvedValue([agent(1, { lastOutputMs: NOW - 1000, lastOwnOutputMs: NOW - 1000 })]);
    watch();
    await settle();
    expect(backend.terminalList).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1400);
    expect(backend.terminalList).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(200);  // 2.5 s after its last output
    expect(backend.terminalList).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(backend.terminalList).toHaveBeenCalledTimes(2);
  });

  it("a burst of events while a refresh runs costs one more refresh, which sees the newest list", async () => {
    let release: (value: unknown) => void = () => undefined;
    backend.terminalList.mockResolvedValue([agent(1)]);
    watch();
    await settle();
    backend.terminalList.mockImplementationOnce(() => new Promise((r) => (release = r))).mockResolvedValue([agent(1), agent(2), agent(3)]);
    for (let i = 0; i < 50; i += 1) fire("sessions-changed");
    release([agent(1), agent(2)]);
    await settle();
    expect(backend.terminalList).toHaveBeenCalledTimes(3);
    expect(sessionsStore.get().sessions.map((s) => s.id)).toEqual([1, 2, 3]);
  });

  it("a periodic reading of the machine's figures is shown in the middle of a second, away from the live durations' ticks", async () => {
    backend.terminalList.mockResolvedValue([]);
    await vi.advanceTimersByTimeAsync(700);
    backend.systemStats.mockResolvedValue({ cpuPercent: 1 });
    watch();
    await settle();
    // The first reading is shown as it comes.
    expect(sessionsStore.get().stats).toEqual({ cpuPercent: 1 });
    backend.systemStats.mockResolvedValue({ cpuPercent: 2 });
    await vi.advanceTimersByTimeAsync(3000);
    expect(backend.systemStats).toHaveBeenCalledTimes(2);
    expect(sessionsStore.get().stats).toEqual({ cpuPercent: 1 });
    // The whole second, where the durations tick, passes without it.
    await vi.advanceTimersByTimeAsync(300);
    expect(Date.now() % 1000).toBe(0);
    expect(sessionsStore.get().stats).toEqual({ cpuPercent: 1 });
    await vi.advanceTimersByTimeAsync(499);
    expect(sessionsStore.get().stats).toEqual({ cpuPercent: 1 });
    await vi.advanceTimersByTimeAsync(1);
    expect(Date.now() % 1000).toBe(500);
    expect(sessionsStore.get().stats).toEqual({ cpuPercent: 2 });
  });

  it("an agent pane opened later gets its pane state read without waiting for an event", async () => {
    backend.terminalList.mockResolvedValue([agent(1), agent(2)]);
    watch();
    await settle();
    backend.paneStates.mockClear();
    dock.addPanel({ id: "pane-2", component: "session", title: "Codex", params: { kind: "agent", agentId: "codex", sessionId: 2 } });
    await settle();
    expect(backend.paneStates).toHaveBeenCalledWith({ targets: ["pane-2"] });
  });
});
