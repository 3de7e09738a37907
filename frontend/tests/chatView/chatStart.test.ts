// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

// A chat pane's start: the back end's start answer or refusal, the pane's params and the worktree
// removal as the pane sees them.
const backend = vi.hoisted(() => ({
  agentChatStart: vi.fn(),
  agentChatDetach: vi.fn(async () => null),
  worktreeRemove: vi.fn(async () => ({ id: "w1", branchDeleted: true, branchKept: null })),
  updates: [] as unknown[],
}));
vi.mock("../../src/ipc/api", () => ({
  api: {
    chat: { agentChatStart: backend.agentChatStart, agentChatDetach: backend.agentChatDetach },
    worktrees: { worktreeRemove: backend.worktreeRemove },
  },
}));
vi.mock("../../src/sessions/paneParams", () => ({
  updateParams: (_: string, patch: unknown) => backend.updates.push(patch),
}));
import { ChatSession, type ChatStartRequest } from "../../src/chatView/chatSession";
import { startPaneChat } from "../../src/chatView/chatStart";
import type { SessionParams } from "../../src/sessions/paneParams";

const params = (patch: Partial<SessionParams>) => ({ kind: "agent", sessionId: null, agentId: "claude", cwd: "/wt/w1", shell: null, launch: true, resume: false, worktreeId: "w1", ...patch }) as SessionParams;
const request = (resume: boolean): ChatStartRequest => ({
  agentId: "claude", cwd: "/wt/w1", resume, profileId: null, task: null, mode: null, effort: null, model: null, conversationId: null, fork: false, worktreeId: "w1",
});

beforeEach(() => {
  backend.agentChatStart.mockReset();
  backend.worktreeRemove.mockClear();
  backend.updates = [];
});

describe("startPaneChat", () => {
  it("takes away the launcher's worktree, forced, when the pane's first start fails", async () => {
    backend.agentChatStart.mockRejectedValue({ kind: "notFound", message: "claude is not installed" });
    const chat = new ChatSession();
    await startPaneChat(chat, "p1", params({}), request(false), true);
    expect(chat.view.get().state).toBe("error");
    expect(backend.worktreeRemove).toHaveBeenCalledWith({ id: "w1", force: true });
    expect(backend.updates).toEqual([{ launch: false }]);
  });

  it.each([
    ["a later start of the pane", params({}), false, true],
    ["a resumed conversation", params({ resume: true }), true, false],
    ["a pane that is not launching", params({ launch: false }), false, false],
    ["a pane without a worktree", params({ worktreeId: null }), false, false],
  ])("keeps the worktree after a failed start of %s", async (_, pane, resume, later) => {
    backend.agentChatStart.mockRejectedValue({ kind: "io", message: "spawn failed" });
    await startPaneChat(new ChatSession(), "p1", pane, request(resume), !later);
    expect(backend.worktreeRemove).not.toHaveBeenCalled();
    expect(backend.updates).toEqual([]);
  });

  it("records a started session in the pane and leaves its worktree", async () => {
    backend.agentChatStart.mockResolvedValue({ id: 3, startedMs: 42, state: "starting", exitCode: null, running: true });
    await startPaneChat(new ChatSession(), "p1", params({}), request(false), true);
    expect(backend.worktreeRemove).not.toHaveBeenCalled();
    expect(backend.updates).toEqual([{ sessionId: 3, sessionStartedMs: 42, launch: false, task: null }]);
  });
});
