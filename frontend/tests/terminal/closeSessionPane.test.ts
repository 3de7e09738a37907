// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.setConfig({ testTimeout: 30_000 });

// Closing a session pane: the question while its process runs, and what each answer does.

const backend = vi.hoisted(() => ({
  terminalList: vi.fn(),
  terminalKill: vi.fn(),
  terminalRemove: vi.fn(),
  agentChatList: vi.fn(),
  agentChatStop: vi.fn(),
  agentChatRemove: vi.fn(),
}));

vi.mock("../../src/ipc/api", () => ({
  api: {
    terminals: { terminalList: backend.terminalList, terminalKill: backend.terminalKill, terminalRemove: backend.terminalRemove },
    chat: { agentChatList: backend.agentChatList, agentChatStop: backend.agentChatStop, agentChatRemove: backend.agentChatRemove },
    core: { systemStats: async () => null },
  },
}));

const { requestClosePane } = await import("../../src/terminal/closeSessionPane");
const { resetSessionsForTests, useSessions } = await import("../../src/sessions/useSessions");
const { uiStore } = await import("../../src/ui/useUi");
const { resolveDialog } = await import("../../src/ui/dialogs");

const session = (id: number, running: boolean, transport?: "chat") => ({ id, title: `s${id}`, kind: "shell", running, startedMs: 0, hook: null, ...(transport ? { transport } : {}) });
const calls = () =>
  Object.entries(backend)
    .filter(([name]) => name !== "terminalList" && name !== "agentChatList")
    .flatMap(([name, fn]) => fn.mock.calls.map(([a]) => `${name} ${a.id}`));

/** Closes the pane, answering its question (if one comes) with `answer`; returns whether it closed and what was asked. */
async function close(sessionId: number | null, answer: string | null): Promise<{ closed: boolean; asked: string | null }> {
  let asked: string | null = null;
  const off = uiStore.subscribe(() => {
    const dialog = uiStore.get().dialog;
    if (!dialog || asked !== null) return;
    asked = `${dialog.title}: ${dialog.message}`;
    queueMicrotask(() => resolveDialog(answer));
  });
  try {
    const closed = await requestClosePane({ id: "pane", params: { sessionId }, title: "Build" });
    return { closed, asked };
  } finally {
    off();
  }
}

beforeEach(() => {
  vi.resetAllMocks();
  resetSessionsForTests();
  for (const fn of Object.values(backend)) fn.mockResolvedValue(null);
  backend.agentChatList.mockResolvedValue([]);
});

describe("closing a session pane", () => {
  it.each([
    ["Stop Process stops and removes the terminal", "stop", true, ["terminalKill 4", "terminalRemove 4"]],
    ["Keep Running leaves it running", "keep", true, []],
    ["Cancel keeps the pane", "cancel", false, []],
    ["dismissing the question keeps the pane", null, false, []],
  ])("%s", async (_name, answer, closed, sent) => {
    backend.terminalList.mockResolvedValue([session(4, true)]);
    await useSessions.refresh();
    const result = await close(4, answer);
    expect(result).toEqual({
      closed,
      asked: "Process still running: Build (#4) is still running. Stop it, or keep it running in the background? Background sessions stay listed under Sessions and can be reopened.",
    });
    expect(calls()).toEqual(sent);
  });

  it("stops a chat session through its own commands", async () => {
    backend.terminalList.mockResolvedValue([]);
    backend.agentChatList.mockResolvedValue([{ id: 7, title: "chat", agentId: "claude", cwd: "/w", program: "claude", args: [], running: true, state: "idle", startedMs: 0 }]);
    await useSessions.refresh();
    expect((await close(7, "stop")).closed).toBe(true);
    expect(calls()).toEqual(["agentChatStop 7", "agentChatRemove 7"]);
  });

  it("asks nothing for an ended session and removes it; looks an unknown one up in the terminal list", async () => {
    backend.terminalList.mockResolvedValue([session(5, false)]);
    expect(await close(5, "cancel")).toEqual({ closed: true, asked: null });
    expect(calls()).toEqual(["terminalRemove 5"]);
    expect(await close(null, "cancel")).toEqual({ closed: true, asked: null });
    expect(await close(99, "cancel")).toEqual({ closed: true, asked: null });
    expect(calls()).toEqual(["terminalRemove 5"]);
  });
});
