// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

const backend = vi.hoisted(() => ({
  terminalList: vi.fn(),
  agentChatList: vi.fn(),
  agentsDetect: vi.fn(),
}));

vi.mock("../../src/ipc/api", () => ({
  api: {
    terminals: { terminalList: backend.terminalList },
    chat: { agentChatList: backend.agentChatList },
    agents: { agentsDetect: backend.agentsDetect },
    core: { systemStats: async () => null },
  },
}));

const { resetSessionsForTests, sessionsStore, useSessions } = await import("../../src/sessions/useSessions");
const { uiStore } = await import("../../src/ui/useUi");

const terminal = (id: number) => ({ id, title: `t${id}`, kind: "shell", running: true, startedMs: 0, hook: null });
const chat = (id: number) => ({ id, title: `c${id}`, agentId: "claude", cwd: "/w", program: "claude", args: [], pid: null, startedMs: 0, running: true, exitCode: null, state: "idle", conversationId: "abc", lastOutputMs: 5, lastInputMs: 3, profileId: null, worktreeId: null });

describe("useSessions poll", () => {
  beforeEach(() => {
    resetSessionsForTests();
    vi.resetAllMocks();
  });

  it("merges chat sessions into the list by id, and keeps terminals when the chat list fails", async () => {
    backend.terminalList.mockResolvedValue([terminal(3), terminal(1)]);
    backend.agentChatList.mockResolvedValue([chat(2)]);
    await useSessions.refresh();
    const list = sessionsStore.get().sessions;
    expect(list.map((s) => s.id)).toEqual([1, 2, 3]);
    expect(list[1]).toMatchObject({ kind: "agent", transport: "chat", chatState: "idle", lastOwnOutputMs: 5, cols: 0, endedMs: null });

    backend.agentChatList.mockRejectedValue({ kind: "Internal", message: "down" });
    await useSessions.refresh();
    expect(sessionsStore.get().sessions.map((s) => s.id)).toEqual([1, 3]);
  });

  it("a failing terminal list keeps the previous picture; an unchanged one keeps the same array", async () => {
    backend.terminalList.mockResolvedValue([terminal(1)]);
    backend.agentChatList.mockResolvedValue([]);
    await useSessions.refresh();
    const before = sessionsStore.get().sessions;
    await useSessions.refresh();
    expect(sessionsStore.get().sessions).toBe(before);
    backend.terminalList.mockRejectedValue({ kind: "Internal", message: "x" });
    await useSessions.refresh();
    expect(sessionsStore.get().sessions).toBe(before);
  });

  it("a refresh asked for while one runs resolves only with an answer asked after it", async () => {
    let releaseOld: (v: unknown) => void = () => undefined;
    backend.agentChatList.mockResolvedValue([]);
    backend.terminalList.mockImplementationOnce(() => new Promise((r) => (releaseOld = r))).mockResolvedValueOnce([terminal(2)]);
    const old = useSessions.refresh();
    const after = useSessions.refresh();  // e.g. right after a session was started
    releaseOld([terminal(1)]);
    await after;
    expect(sessionsStore.get().sessions.map((s) => s.id)).toEqual([2]);
    await old;
    expect(backend.terminalList).toHaveBeenCalledTimes(2);
  });

  it("detection failure says so and leaves an empty list; a build without detection leaves it unknown", async () => {
    backend.agentsDetect.mockRejectedValueOnce({ kind: "Internal", message: "probe failed" });
    expect(await useSessions.detectAgents(true)).toEqual([]);
    expect(uiStore.get().toasts.at(-1)?.message).toBe("Agent detection failed: probe failed");
    resetSessionsForTests();
    backend.agentsDetect.mockRejectedValueOnce("Command agents_detect not found");
    const toasts = uiStore.get().toasts.length;
    expect(await useSessions.detectAgents(false)).toBeNull();
    expect(sessionsStore.get()).toMatchObject({ agents: null, detecting: false });
    expect(uiStore.get().toasts.length).toBe(toasts);
  });

  it("markExited and upsert edit one entry", async () => {
    backend.terminalList.mockResolvedValue([terminal(1), terminal(2)]);
    backend.agentChatList.mockResolvedValue([]);
    await useSessions.refresh();
    useSessions.markExited(2, 1);
    expect(sessionsStore.get().sessions[1]).toMatchObject({ running: false, exitCode: 1 });
    expect(sessionsStore.get().sessions[1].endedMs).toBeGreaterThan(0);
    useSessions.upsert({ ...sessionsStore.get().sessions[0], title: "renamed" });
    useSessions.upsert({ ...sessionsStore.get().sessions[0], id: 0 });
    expect(sessionsStore.get().sessions.map((s) => [s.id, s.title])).toEqual([[0, "renamed"], [1, "renamed"], [2, "t2"]]);
  });
});
