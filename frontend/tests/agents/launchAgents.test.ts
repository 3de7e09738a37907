// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const opened: { type: string; params: Record<string, unknown>; title: string }[] = [];
const trust = { state: "undecided" as string, decided: [] as boolean[] };

vi.mock("../../src/dock/dock", () => ({
  openPane: (type: string, params: Record<string, unknown>, title: string) => {
    opened.push({ type, params, title });
    return { id: `p${opened.length}`, type, params, title };
  },
  tidyLayout: vi.fn(),
  autoArrangeSessions: vi.fn(),
  dockApi: () => null,
}));
vi.mock("../../src/workspace/trust", () => ({
  loadTrust: async () => trust.state,
  decideTrust: async (trusted: boolean) => {
    trust.decided.push(trusted);
    trust.state = trusted ? "trusted" : "restricted";
    return true;
  },
}));
vi.mock("../../src/sessions/useSessions", () => ({ useSessions: { refresh: vi.fn(async () => undefined) } }));

const { launchAgents } = await import("../../src/agents/launchAgents");
const { registerChatView } = await import("../../src/services/chatViewSlot");
const setChatViewAvailable = (available: boolean) => registerChatView(available ? () => null : null);
const dock = await import("../../src/dock/dock");
const { extensionsStore } = await import("../../src/settings/prefs");
const { settingsStore } = await import("../../src/settings/useSettings");
const { DEFAULT_SETTINGS } = await import("../../src/settings/defs");
const { workspaceStore } = await import("../../src/workspace/workspaceStore");
const { initialUi, uiStore } = await import("../../src/ui/useUi");
const { resolveDialog } = await import("../../src/ui/dialogs");
const { runOverrides } = await import("../../src/settings/runOverrides");

function settings(user: Record<string, unknown> = {}) {
  settingsStore.update({ user: user as never, effective: { ...DEFAULT_SETTINGS, ...user } as never });
}

/** Answers the next dialog once it is shown; returns its title. */
async function answerDialog(value: string | null): Promise<string> {
  await vi.waitFor(() => expect(uiStore.get().dialog).not.toBeNull());
  const title = uiStore.get().dialog!.title;
  resolveDialog(value);
  return title;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout"] });
  opened.length = 0;
  trust.state = "undecided";
  trust.decided = [];
  extensionsStore.set({ disabled: [], loaded: true });
  settings();
  workspaceStore.set({ info: { roots: ["/w/app"], name: "app" }, expanded: [] });
  setChatViewAvailable(true);
});

afterEach(() => {
  vi.useRealTimers();
  uiStore.set({ ...initialUi });
  vi.clearAllMocks();
});

describe("launchAgents", () => {
  it("opens one session pane per request with the parameters it was given and no others", async () => {
    trust.state = "trusted";
    await launchAgents([
      { agentId: "gemini", name: "Gemini CLI", role: " Research ", cwd: "/w/app", task: "  look around  ", mode: "plan", effort: null },
      { agentId: "claude", name: "Claude Code", cwd: "/w/app", task: "   ", resume: true, conversationId: "abc", fork: true, worktreeId: "wt1", view: "terminal" },
    ], true);
    expect(opened.map((o) => [o.type, o.title])).toEqual([["session", "Gemini CLI · Research"], ["session", "Claude Code"]]);
    expect(opened[0].params).toEqual({
      kind: "agent", agentId: "gemini", title: "Gemini CLI · Research", cwd: "/w/app", shell: null, sessionId: null, launch: true, resume: false,
      profileId: null, task: "look around", conversationId: null, view: "terminal", mode: "plan", effort: null,
    });
    expect(opened[0].params).not.toHaveProperty("model");
    expect(opened[0].params).not.toHaveProperty("fork");
    expect(opened[1].params).toMatchObject({ task: null, resume: true, conversationId: "abc", fork: true, worktreeId: "wt1", view: "terminal" });
    expect(dock.tidyLayout).toHaveBeenCalledOnce();
    expect(dock.autoArrangeSessions).not.toHaveBeenCalled();
  });

  it("drops agents disabled in Extensions with one warning and starts the rest", async () => {
    extensionsStore.set({ disabled: ["agent:codex", "agent:aider"], loaded: true });
    await launchAgents([
      { agentId: "codex", name: "Codex CLI", cwd: null },
      { agentId: "aider", name: "Aider", cwd: null },
      { agentId: "gemini", name: "Gemini CLI", cwd: null },
    ]);
    expect(uiStore.get().toasts.map((t) => t.message)).toEqual(["Codex CLI and Aider are disabled in Extensions: not started."]);
    expect(opened.map((o) => o.params.agentId)).toEqual(["gemini"]);
    uiStore.set({ ...initialUi });
    opened.length = 0;
    await launchAgents([{ agentId: "codex", name: "Codex CLI", cwd: null }]);
    expect(uiStore.get().toasts.map((t) => t.message)).toEqual(["Codex CLI is disabled in Extensions: not started."]);
    expect(opened).toEqual([]);
  });

  it("refreshes the session list 1500 ms after a launch", async () => {
    const { useSessions } = await import("../../src/sessions/useSessions");
    trust.state = "trusted";
    await launchAgents([{ agentId: "gemini", name: "Gemini CLI", cwd: null }]);
    vi.advanceTimersByTime(1499);
    expect(useSessions.refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(useSessions.refresh).toHaveBeenCalledOnce();
  });

  describe("in a folder not decided about", () => {
    const claudeAndCodex = [
      { agentId: "claude", name: "Claude Code", cwd: "/w/app" },
      { agentId: "codex", name: "Codex CLI", cwd: "/w/app" },
      { agentId: "gemini", name: "Gemini CLI", cwd: "/w/app" },
    ];

    it("asks before agents that would open as a chat; trusting opens them as a chat", async () => {
      const launch = launchAgents(claudeAndCodex);
      expect(await answerDialog("trust")).toBe('Trust "app" to open Claude Code and Codex CLI as a chat?');
      await launch;
      expect(trust.decided).toEqual([true]);
      expect(opened.map((o) => o.params.view)).toEqual(["chat", "chat", "terminal"]);
    });

    it("opens them in their terminal when the folder stays undecided, and starts nothing when the question is dismissed", async () => {
      const launch = launchAgents(claudeAndCodex.slice(0, 1));
      await vi.waitFor(() => expect(uiStore.get().dialog).not.toBeNull());
      const dialog = uiStore.get().dialog!;
      expect(dialog.kind === "confirm" && dialog.message).toBe(
        "The chat view opens only in folders you trust: Claude Code does not ask about the folder there. Trusting it also lets the folder's language servers and terminal settings run. Otherwise Claude Code opens in its terminal.",
      );
      resolveDialog("terminal");
      await launch;
      expect(trust.decided).toEqual([]);
      expect(opened.map((o) => o.params.view)).toEqual(["terminal"]);
      opened.length = 0;
      const dismissed = launchAgents(claudeAndCodex.slice(0, 1));
      await answerDialog(null);
      await dismissed;
      expect(opened).toEqual([]);
    });

    it.each([
      { name: "the user chose the terminal", user: { "agents.untrustedFolder": "terminal" }, chat: true, override: "ask" as const },
      { name: "the run says terminal and the user set nothing", user: {}, chat: true, override: "terminal" as const },
      { name: "the user prefers Claude Code's terminal", user: { "agents.claudeView": "terminal" }, chat: true, override: null },
      { name: "the chat view is not built", user: {}, chat: false, override: null },
    ])("does not ask when $name", async ({ user, chat, override }) => {
      settings(user);
      setChatViewAvailable(chat);
      runOverrides.untrustedAgents = override;
      try {
        await launchAgents(claudeAndCodex.slice(0, 1));
      } finally {
        runOverrides.untrustedAgents = null;
      }
      expect(uiStore.get().dialog).toBeNull();
      expect(opened.map((o) => o.params.view)).toEqual(["terminal"]);
    });
  });
});
