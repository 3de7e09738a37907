import { act, Profiler } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Commands never answer here, but for the recent folders: the views draw what the stores below hold.
const recentFolders = vi.hoisted(() => ({ list: [] as { path: string; name: string; pinned: boolean; lastOpenedMs: number }[] }));
vi.mock("../../src/ipc/api", () => {
  const pending = () => new Promise(() => undefined);
  const group = new Proxy({}, { get: (_, name) => (name === "recentList" ? async () => recentFolders.list : pending) });
  return { api: new Proxy({}, { get: () => group }), call: pending };
});
import { ActivityView } from "../../src/agents/ActivityView";
import { Dashboard } from "../../src/agents/Dashboard";
import { SessionsList } from "../../src/agents/SessionsList";
import { WorkspacesView } from "../../src/agents/WorkspacesView";
import { workspaceStore } from "../../src/workspace/workspaceStore";
import { installedAgents, signInText, versionText } from "../../src/services/installedAgents";
import { teamStore } from "../../src/services/teamStore";
import type { ActivityEvent, AgentRecord } from "../../src/sessions/activityTimeline";
import type { AgentInfo, SessionView } from "../../src/sessions/types";
import { agentActivityStore } from "../../src/sessions/useAgentActivity";
import { sessionsStore } from "../../src/sessions/useSessions";
import { extensionsStore } from "../../src/settings/prefs";
import { shownText } from "../../src/ui/ageFace";

// The agent views drawn into a page: what they show for a given picture of the stores.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;

function render(node: React.ReactNode): void {
  act(() => root.render(node));
}

function record(sessionId: number, status: AgentRecord["status"], since: number, extra: Partial<AgentRecord> = {}): AgentRecord {
  return {
    sessionId, paneId: null, title: `Agent ${sessionId}`, engine: "claude", cwd: `/w/app${sessionId}`, status, since, task: null, doing: null, subagents: 0,
    viaHooks: false, lastMessageId: 0, queued: 0, hold: null, kestr: null, exitCode: null, settled: true, ...extra,
  };
}

function agent(id: string, name: string, extra: Partial<AgentInfo> = {}): AgentInfo {
  return {
    id, name, vendor: "", path: `/bin/${id}`, version: "1.2.3 (Something)", versionError: null, auth: "found", authDetail: null, resumeSupported: false,
    noninteractive: false, installHint: `npm install -g ${id}`, acceptsPrompt: true, acceptsBriefFlag: false, acceptsModel: false, modeArgs: null, planNote: null,
    effortArgs: null, resumeById: false, namesConversations: false, canFork: false, flagCheck: null, ...extra,
  };
}

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
});

afterEach(() => {
  act(() => root.unmount());
  host.remove();
  agentActivityStore.set({ agents: {}, events: [], panes: {} });
  sessionsStore.set({ sessions: [], polledAt: 0, agents: null, detecting: false, stats: null });
  extensionsStore.set({ disabled: [], loaded: false });
  teamStore.set({ teammates: null });
});

describe("Agent Activity", () => {
  it("shows the newest 120 events and counts all of them", () => {
    const events: ActivityEvent[] = Array.from({ length: 130 }, (_, i) => ({
      id: 130 - i, at: 1_000_000 + (130 - i) * 1000, kind: "sent", text: `<b>message ${130 - i}</b>`, sessionId: null, paneId: null, title: "Claude Code", engine: "claude",
    }));
    agentActivityStore.set({ agents: {}, events, panes: {} });
    render(<ActivityView />);
    const timeline = host.querySelector("[data-section=Timeline]")!;
    expect(timeline.querySelector(".zv-count")!.textContent).toBe("130");
    const rows = timeline.querySelectorAll(".zv-timeline-row");
    expect(rows).toHaveLength(120);
    expect(rows[0].textContent).toContain("← “<b>message 130</b>”");
    expect(rows[119].textContent).toContain("message 11");
    expect(timeline.querySelector(".zv-timeline-text b b")).toBeNull();
  });

  it("sorts who needs the user first, an exited agent last with its code, and counts the summary", () => {
    const now = Date.now();
    agentActivityStore.set({
      agents: {
        1: record(1, "exited", now - 1000, { exitCode: 1 }),
        2: record(2, "working", now - 5000, { task: "fix the build", doing: "runs the tests" }),
        3: record(3, "needs-you", now - 60_000, { doing: "asks you a question" }),
        4: record(4, "idle", now - 2000),
      },
      events: [],
      panes: {},
    });
    render(<ActivityView />);
    const cards = [...host.querySelectorAll(".zv-agent-card")];
    expect(cards.map((c) => c.getAttribute("data-agent"))).toEqual(["3", "2", "4", "1"]);
    const exited = cards[3].textContent!;
    expect(exited).toContain("Exited (1)");
    expect(exited).toContain("ended · app1");
    expect(cards[0].classList.contains("zv-attention")).toBe(true);
    expect(cards[1].textContent).toContain("fix the build");
    expect(host.querySelector("[data-section=Agents] .zv-count")!.textContent).toBe("3");
    expect(host.querySelector("[data-summary]")!.textContent).toBe("1 working1 need you1 ready");
  });

  it("offers quick launches of installed agents while there are none", () => {
    sessionsStore.update({ agents: [agent("claude", "Claude Code"), agent("codex", "Codex CLI", { path: null }), agent("gemini", "Gemini CLI")] });
    extensionsStore.set({ disabled: ["agent:gemini"], loaded: true });
    render(<ActivityView />);
    const note = host.querySelector("[data-section=Agents]")!.textContent;
    expect(note).toBe("Agents0No agents yet.New Claude Code");
  });
});

function session(id: number, kind: "agent" | "shell", running: boolean, extra: Partial<SessionView> = {}): SessionView {
  return {
    id, title: `${kind} ${id}`, program: kind === "agent" ? "claude" : "bash", args: [], cwd: "/w/app", kind, agentId: kind === "agent" ? "claude" : null, pid: 1,
    startedMs: 0, running, exitCode: running ? null : 1, endedMs: null, cols: 80, rows: 24, profileId: null, conversationId: null, worktreeId: null,
    lastInputMs: null, lastOutputMs: null, lastOwnOutputMs: null, hook: null, ...extra,
  };
}

describe("sessions list", () => {
  it("groups the sessions and says what each one does", () => {
    const now = Date.now();
    sessionsStore.update({
      sessions: [session(1, "agent", true), session(2, "shell", true), session(3, "agent", false), session(4, "shell", false)],
      stats: { cpuPercent: 10, memUsedBytes: 0, memTotalBytes: 0, appMemBytes: 0, sessions: [{ id: 2, cpuPercent: 12.4, memBytes: 50 * 1024 ** 2, processes: 2 }] },
    });
    agentActivityStore.set({ agents: { 1: record(1, "needs-you", now - 5000, { doing: "asks you a question" }) }, events: [], panes: {} });
    render(<SessionsList />);
    const groups = [...host.querySelectorAll(".zv-session-group-head")].map((g) => g.textContent);
    expect(groups).toEqual(["Agents1 running", "Terminals1 running"]);
    const rows = Object.fromEntries([...host.querySelectorAll(".zv-session-row")].map((r) => [r.getAttribute("data-session"), r]));
    const needs = rows["1"].querySelector(".zv-session-status")!;
    expect(shownText(needs)).toMatch(/^Needs you [56]s$/);
    expect(needs.classList.contains("zv-warn-text")).toBe(true);
    expect(needs.getAttribute("title")).toBe("Needs your answer: The agent is asking something in its terminal (a question or a permission prompt) (asks you a question)");
    expect(rows["2"].textContent).toBe("shell 2#2Running12% · 50 MB");
    expect(rows["3"].querySelector(".zv-session-status")!.textContent).toBe("Exited (1)");
    expect(rows["4"].getAttribute("title")).toBe("bash\n/w/app");
  });

  it("a new reading of the same figures leaves the rows as they are; a changed figure redraws its row", () => {
    const reading = (cpuPercent: number) => ({ cpuPercent: 10, memUsedBytes: 0, memTotalBytes: 0, appMemBytes: 0, sessions: [{ id: 2, cpuPercent, memBytes: 50 * 1024 ** 2, processes: 2 }] });
    sessionsStore.update({ sessions: [session(1, "shell", true), session(2, "shell", true)], stats: reading(12.4) });
    let commits = 0;
    render(<Profiler id="list" onRender={() => (commits += 1)}><SessionsList /></Profiler>);
    const row = () => host.querySelector('.zv-session-row[data-session="2"]')!;
    const drawn = row();
    const changes: string[] = [];
    const observer = new MutationObserver((records) => records.forEach((r) => changes.push(r.type)));
    observer.observe(host, { subtree: true, childList: true, characterData: true, attributes: true });
    commits = 0;
    act(() => sessionsStore.update({ stats: reading(11.6) }));
    expect(commits).toBe(0);
    expect(changes).toEqual([]);
    act(() => sessionsStore.update({ stats: reading(30) }));
    expect(commits).toBe(1);
    expect(row()).toBe(drawn);
    expect(row().querySelector(".zv-session-load")!.textContent).toBe("30% · 50 MB");
    observer.disconnect();
  });

  it("says how to start one when there are none", () => {
    render(<SessionsList />);
    expect(host.textContent).toBe("No sessions yet. Launch an agent or open a terminal.");
  });
});

describe("Workspaces view", () => {
  it("lists the open folder, then the recent ones, each with its sessions and what they need", async () => {
    localStorage.clear();
    recentFolders.list = [
      { path: "/w/old", name: "old", pinned: false, lastOpenedMs: 5 },
      { path: "/w/lib", name: "lib", pinned: true, lastOpenedMs: 1 },
    ];
    workspaceStore.set({ info: { roots: ["/w/app"], name: "app" }, expanded: [] });
    sessionsStore.update({ sessions: [session(1, "agent", true, { cwd: "/w/lib/src" }), session(2, "shell", true, { cwd: "/w/lib" }), session(3, "agent", true, { cwd: "/tmp" })] });
    agentActivityStore.set({ agents: { 1: record(1, "waiting", Date.now()) }, events: [], panes: {} });
    render(<WorkspacesView />);
    await act(async () => undefined);
    const entries = [...host.querySelectorAll(".zv-ws-entry")];
    expect(entries.map((e) => e.getAttribute("data-entry"))).toEqual(["/w/app", "/w/lib", "/w/old", "elsewhere"]);
    expect(entries[0].textContent).toBe("appNo agents or terminals yet");
    const lib = entries[1];
    expect(lib.querySelector(".zv-ws-badge")!.textContent).toBe("2 running");
    expect(lib.querySelector(".zv-entry-dot")!.getAttribute("title")).toBe("1 agent needs you");
    expect([...lib.querySelectorAll(".zv-session-row")].map((r) => r.getAttribute("data-session"))).toEqual(["1", "2"]);
    expect(entries[2].querySelector(".zv-session-row")).toBeNull();
    expect(entries[3].querySelector(".zv-session-row")!.getAttribute("data-session")).toBe("3");
    workspaceStore.set({ info: null, expanded: [] });
  });
});

describe("dashboard", () => {
  it("offers only installed agents that are not disabled, with version and sign-in", () => {
    teamStore.set({ teammates: [] });
    sessionsStore.update({
      agents: [agent("claude", "Claude Code"), agent("codex", "Codex CLI", { auth: "notFound", version: null }), agent("gemini", "Gemini CLI"), agent("aider", "Aider", { path: null })],
    });
    extensionsStore.set({ disabled: ["agent:gemini"], loaded: true });
    render(<Dashboard />);
    const links = [...host.querySelectorAll("[data-block=Agents] .zv-dash-link[data-agent]")].map((l) => l.textContent);
    expect(links).toEqual(["New Claude Code1.2.3 · signed in", "New Codex CLIversion unknown · no saved sign-in"]);
    expect(host.querySelector("[data-block=Team]")!.textContent).toContain("No teammates yet: named agents with a role, a brief and a starting folder.");
  });

  it("shows the install hints as text when nothing is installed", () => {
    sessionsStore.update({ agents: [agent("claude", "Claude Code", { path: null }), agent("aider", "Aider", { path: null, installHint: "pip install <img src=x onerror=alert(1)> && x" })] });
    render(<Dashboard />);
    const hints = host.querySelector(".zv-dash-get")!;
    expect(hints.querySelectorAll("li[data-agent=claude] button")).toHaveLength(1);
    expect(hints.querySelectorAll("li[data-agent=aider] button")).toHaveLength(0);
    expect(hints.querySelector("img")).toBeNull();
    expect(hints.querySelector("li[data-agent=aider] code")!.textContent).toBe("pip install <img src=x onerror=alert(1)> && x");
    expect(host.querySelector("[data-block=Team]")).toBeNull();
  });

  it("says it is still detecting before the first answer", () => {
    render(<Dashboard />);
    expect(host.querySelector("[data-block=Agents]")!.textContent).toBe("AgentsDetecting installed CLI agents…");
  });
});

describe("agent texts", () => {
  it.each([
    ["2.1.3 (Claude Code)", "2.1.3"],
    ["codex-cli 0.50.0", "codex-cli 0.50.0"],
    ["  ", "version unknown"],
    [null, "version unknown"],
  ])("version %j reads %j", (version, text) => {
    expect(versionText(version)).toBe(text);
  });

  it("names the sign-in states and filters what can be started", () => {
    expect((["found", "notFound", "unknown"] as const).map(signInText)).toEqual(["signed in", "no saved sign-in", "sign-in unknown"]);
    const list = [agent("claude", "Claude Code"), agent("codex", "Codex CLI", { path: null }), agent("gemini", "Gemini CLI")];
    expect(installedAgents(list, ["agent:gemini", "lsp:gemini"]).map((a) => a.id)).toEqual(["claude"]);
    expect(installedAgents(null, [])).toEqual([]);
  });
});
