import { describe, expect, it, vi } from "vitest";

// The back end as the session sees it: attach hands back a replay and keeps the channel for live
// events; send fails when the test says so.
const backend = vi.hoisted(() => ({
  onEvent: null as ((e: unknown) => void) | null,
  replay: [] as unknown[],
  refuse: null as string | null,
  sent: [] as unknown[],
  history: null as unknown[] | null,
  historyAsked: [] as unknown[],
  startEvents: [] as unknown[],
  startState: "idle",
}));
vi.mock("../../src/ipc/api", () => ({
  api: {
    chat: {
      agentChatAttach: async (_: unknown, onEvent: (e: unknown) => void) => {
        backend.onEvent = onEvent;
        // A live event that overtakes the answer: it must land after the replay.
        onEvent({ event: "message", data: { type: "assistant", message: { id: "m2", content: [{ type: "text", text: "live" }] } } });
        return { meta: { id: 7, startedMs: 1, state: "idle", running: true, exitCode: null }, replay: backend.replay };
      },
      agentChatSend: async (a: unknown) => {
        backend.sent.push(a);
        if (backend.refuse) throw { kind: "invalidInput", message: backend.refuse };
        return null;
      },
      agentChatDetach: async () => null,
      agentChatHistory: async (a: unknown) => {
        backend.historyAsked.push(a);
        if (!backend.history) throw { kind: "Io", message: "no transcript" };
        return backend.history;
      },
      agentChatStart: async (_: unknown, onEvent: (e: unknown) => void) => {
        onEvent({ event: "message", data: { type: "assistant", message: { id: "m9", content: [{ type: "text", text: "after the resume" }] } } });
        for (const event of backend.startEvents) onEvent(event);
        return { id: 8, startedMs: 2, state: backend.startState, running: true, exitCode: null };
      },
    },
  },
}));
import { ChatSession } from "../../src/chatView/chatSession";

const text = (s: ChatSession) => s.view.get().model.items.map((i) => (i.kind === "text" || i.kind === "user" ? i.text : i.kind));

describe("ChatSession", () => {
  it("keeps a state that overtook the start's answer, which still says the session is starting", async () => {
    const request = { agentId: "claude", cwd: "/w/app", resume: false, profileId: null, task: null, mode: null, effort: null, model: null, conversationId: null, fork: false, worktreeId: null };
    backend.startState = "starting";
    backend.startEvents = [{ event: "state", state: "idle" }];
    const overtaken = new ChatSession();
    await overtaken.start(request as never);
    expect(overtaken.view.get().state).toBe("idle");
    overtaken.dispose();
    // Without an event first, the answer's state stands.
    backend.startEvents = [];
    const plain = new ChatSession();
    await plain.start(request as never);
    expect(plain.view.get().state).toBe("starting");
    plain.dispose();
    backend.startState = "idle";
  });

  it("shows a resumed conversation's history ahead of the agent's new output; a failed read shows none", async () => {
    backend.history = [
      { type: "user", message: { content: [{ type: "text", text: "earlier question" }] } },
      { type: "assistant", message: { id: "h1", content: [{ type: "text", text: "earlier answer" }] } },
    ];
    const session = new ChatSession();
    await session.loadHistory("/w/app", "0e1f2a3b-0000-4000-8000-000000000000", "claude");
    expect(backend.historyAsked.at(-1)).toEqual({ cwd: "/w/app", conversationId: "0e1f2a3b-0000-4000-8000-000000000000", agentId: "claude" });
    await session.start({ agentId: "claude", cwd: "/w/app", resume: true, profileId: null, task: null, mode: null, effort: null, model: null, conversationId: "0e1f2a3b-0000-4000-8000-000000000000", fork: false, worktreeId: null });
    session.flush();
    expect(text(session)).toEqual(["earlier question", "earlier answer", "after the resume"]);
    session.dispose();

    backend.history = null;
    const fresh = new ChatSession();
    await fresh.loadHistory(null, "0e1f2a3b-0000-4000-8000-000000000000", "codex");
    expect(backend.historyAsked.at(-1)).toEqual({ conversationId: "0e1f2a3b-0000-4000-8000-000000000000", agentId: "codex" });
    expect(fresh.view.get().model.items).toEqual([]);
    fresh.dispose();
  });

  it("folds the replay before live events that came in while attaching", async () => {
    backend.replay = [
      { event: "message", data: { type: "user", message: { content: [{ type: "text", text: "question" }] } } },
      { event: "message", data: { type: "assistant", message: { id: "m1", content: [{ type: "text", text: "replayed" }] } } },
    ];
    const session = new ChatSession();
    expect(await session.attach(7)).toBe(true);
    expect(text(session)).toEqual(["question", "replayed", "live"]);
    expect(session.view.get().state).toBe("idle");
    session.dispose();
  });

  it("takes a refused message back out of the transcript and says why", async () => {
    backend.replay = [];
    const session = new ChatSession();
    await session.attach(7);
    backend.refuse = "An image must be image/png, image/jpeg, image/gif or image/webp.";
    expect(await session.send("look", [{ mediaType: "image/jpg", data: "AAAA" }])).toBe(backend.refuse);
    expect(text(session)).toEqual(["live"]);
    backend.refuse = null;
    expect(await session.send("look again", [], ["/store/a.pdf"])).toBeNull();
    expect(text(session)).toEqual(["live", "look again"]);
    expect(backend.sent.at(-1)).toEqual({ id: 7, text: "look again", images: [], documents: ["/store/a.pdf"] });
    session.dispose();
  });

  it("draws the messages that came before a state with it, so idle never shows ahead of a tool's result", async () => {
    backend.replay = [];
    const session = new ChatSession();
    await session.attach(7);
    backend.onEvent!({ event: "state", state: "working" });
    backend.onEvent!({ event: "message", data: { type: "assistant", message: { id: "m3", content: [{ type: "text", text: "Cleaned." }] } } });
    expect(text(session)).toEqual(["live"]);
    backend.onEvent!({ event: "state", state: "idle" });
    expect(session.view.get().state).toBe("idle");
    expect(text(session)).toEqual(["live", "Cleaned."]);
    session.dispose();
  });

  it("marks the session exited and keeps the exit code", async () => {
    backend.replay = [];
    const session = new ChatSession();
    await session.attach(7);
    backend.onEvent!({ event: "exit", code: 137 });
    backend.onEvent!({ event: "state", state: "idle" });
    expect(session.view.get()).toMatchObject({ state: "exited", exitCode: 137 });
    session.dispose();
  });
});
