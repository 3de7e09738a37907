// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

// Moving a terminal agent into the chat view: the folder's trust first, then the session goes,
// then the pane's params ask the chat to resume the same conversation.

const trust = vi.hoisted(() => ({ state: "undecided" as string, decide: vi.fn() }));
vi.mock("../../src/workspace/trust", () => ({
  loadTrust: async () => trust.state,
  decideTrust: trust.decide,
}));
vi.mock("../../src/workspace/workspaceStore", () => ({ firstRoot: () => "/w/app" }));

const asked = vi.hoisted(() => ({ titles: [] as string[], answer: true }));
vi.mock("../../src/ui/dialogs", () => ({
  confirm: async (title: string, message: string, options: { confirmLabel?: string }) => {
    asked.titles.push(`${title} | ${options.confirmLabel} | ${message}`);
    return asked.answer;
  },
}));

const restarted = vi.hoisted(() => [] as string[]);
vi.mock("../../src/sessions/useAgentActivity", () => ({
  markRestarted: (_pane: unknown, old: number | null, text: string) => void restarted.push(`${old}: ${text}`),
}));

const saved = vi.hoisted(() => new Map<string, Record<string, unknown>>());
vi.mock("../../src/sessions/paneParams", () => ({
  paneTitle: () => "Claude Code",
  updateParams: (id: string, patch: Record<string, unknown>) => void saved.set(id, { ...(saved.get(id) ?? {}), ...patch }),
}));

const { moveToChatView, chatViewTip } = await import("../../src/terminal/chatMove");

function fakePane(params: Record<string, unknown>, phase: string, sessionId: number | null) {
  saved.set("pane", { kind: "agent", agentId: "claude", ...params });
  const events: string[] = [];
  return {
    events,
    pane: {
      paneId: "pane",
      sessionId,
      params: () => saved.get("pane")!,
      phase: { get: () => ({ phase: { kind: phase } }) },
      release: async () => void events.push(`release (params view ${String(saved.get("pane")!.view)})`),
    },
  };
}

beforeEach(() => {
  trust.state = "undecided";
  trust.decide.mockReset().mockResolvedValue(true);
  asked.titles = [];
  asked.answer = true;
  restarted.length = 0;
  saved.clear();
});

describe("moving a terminal agent into the chat view", () => {
  it("asks to trust the folder, then replaces the running session and resumes its conversation in the chat", async () => {
    const { pane, events } = fakePane({ view: "terminal", sessionId: 4, conversationId: "c0ffee00-1111", task: "first task", launch: false }, "live", 4);
    expect(await moveToChatView(pane as never, "Claude Code")).toBe(true);
    expect(asked.titles).toEqual([
      "Trust this folder for the chat view? | Trust and Open Chat | The chat view runs Claude Code without its own folder trust prompt, so ZUVOFORGE opens it only in folders you trust. Trusting the folder also lets its language servers and terminal settings run.",
    ]);
    expect(trust.decide).toHaveBeenCalledWith(true);
    expect(restarted).toEqual(["4: moved to the chat view"]);
    // The session goes before the params change, so the chat never starts beside it.
    expect(events).toEqual(["release (params view terminal)"]);
    expect(saved.get("pane")).toMatchObject({ view: "chat", sessionId: null, launch: true, resume: true, conversationId: "c0ffee00-1111", task: null });
  });

  it.each([
    ["declined", false, true],
    ["failed to be stored", true, false],
  ])("when trusting the folder is %s nothing moves", async (_name, answer, stored) => {
    asked.answer = answer;
    trust.decide.mockResolvedValue(stored);
    const { pane, events } = fakePane({ view: "terminal", sessionId: 4, conversationId: "c1" }, "live", 4);
    expect(await moveToChatView(pane as never, "Codex")).toBe(false);
    expect(events).toEqual([]);
    expect(restarted).toEqual([]);
    expect(saved.get("pane")!.view).toBe("terminal");
  });

  it("in a trusted folder moves at once; without a known conversation the chat starts a new one", async () => {
    trust.state = "trusted";
    const { pane } = fakePane({ view: "terminal", sessionId: 9, conversationId: null }, "exited", 9);
    expect(await moveToChatView(pane as never, "Codex")).toBe(true);
    expect(asked.titles).toEqual([]);
    expect(restarted).toEqual([]);
    expect(saved.get("pane")).toMatchObject({ view: "chat", resume: false, conversationId: null });
  });

  it.each([
    [false, true, "Chat view (asks to trust this folder first: the chat view runs the agent without its own folder trust prompt)"],
    [true, true, "Chat view: restarts the agent in its structured mode and resumes this conversation"],
    [true, false, "Chat view: starts a new conversation there (ZUVOFORGE does not know this conversation's id)"],
  ])("the button's tip (trusted %s, conversation known %s)", (trusted, known, tip) => {
    expect(chatViewTip(trusted, known)).toBe(tip);
  });
});
