// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { AgentInfo } from "../../src/sessions/types";

// The agent pane's actions in the composer menu: which are open to which agent in which state, and
// what they start through the launcher.

const started = vi.hoisted(() => ({ requests: [] as unknown[], popovers: [] as string[] }));
vi.mock("../../src/ipc/api", () => ({ api: {} }));

const { composerPaneActions, controlSummary } = await import("../../src/terminal/composerPaneActions");
const { registerAgentLauncher } = await import("../../src/services/agentLauncher");
registerAgentLauncher(async (requests) => void started.requests.push(...requests));

function agent(id: string, name: string, extra: Partial<AgentInfo> = {}): AgentInfo {
  return {
    id, name, vendor: "", path: `/bin/${id}`, version: "1.0", versionError: null, auth: "found", authDetail: null, resumeSupported: true, noninteractive: false,
    installHint: null, acceptsPrompt: true, acceptsBriefFlag: false, acceptsModel: false, modeArgs: null, planNote: null, effortArgs: null, resumeById: false,
    namesConversations: false, canFork: false, flagCheck: null, ...extra,
  };
}

const CLAUDE = agent("claude", "Claude Code", {
  acceptsBriefFlag: true, acceptsModel: true, resumeById: true, canFork: true,
  modeArgs: { manual: ["--permission-mode", "default"], plan: ["--permission-mode", "plan"] }, effortArgs: { high: ["--effort", "high"] },
});
const SHELLY = agent("shelly", "Shelly");

function actions(who: AgentInfo, params: Record<string, unknown>, state: { live?: boolean; screen?: "prompt" | "busy" | null } = {}) {
  const pane = { paneId: "pane-1", params: () => ({ kind: "agent", agentId: who.id, cwd: "/w/app", ...params }), emulator: null };
  const list = composerPaneActions({
    pane: pane as never, agent: who, title: "Claude Code", sessionId: 4, live: state.live ?? true, screen: state.screen ?? "prompt", workspace: "/w/app", openFind: () => undefined,
    openLaunch: (kind) => void started.popovers.push(kind),
  });
  return Object.fromEntries(list.map((a) => [a.id, a]));
}

describe("composer pane actions", () => {
  it.each([
    ["rewind", CLAUDE, {}, { screen: "busy" as const }, "The agent is not at its prompt"],
    ["rewind", SHELLY, {}, {}, "Only Claude Code has a rewind ZUVO can open"],
    ["rewind", CLAUDE, {}, {}, undefined],
    ["clear", SHELLY, {}, {}, "Only for Claude Code"],
    ["switch-model", SHELLY, {}, {}, "Shelly has no model flag"],
    ["effort", SHELLY, {}, {}, "Shelly has no effort setting"],
    ["effort", CLAUDE, {}, {}, undefined],
    ["duplicate", CLAUDE, {}, {}, "No conversation id yet"],
    ["duplicate", SHELLY, { conversationId: "c-1" }, {}, "Shelly cannot copy a conversation"],
    ["mode:plan", CLAUDE, { mode: "plan" }, {}, "Current mode"],
    ["mode:manual", CLAUDE, { mode: "plan" }, {}, undefined],
    ["mode-default", CLAUDE, {}, {}, "Current mode"],
    ["stop-agent", CLAUDE, {}, { live: false }, "Not running"],
    ["usage", CLAUDE, {}, {}, "Not available for CLI sessions: ZUVO does not read the agent's token counts"],
  ])("%s for %s", (id, who, params, state, reason) => {
    const action = actions(who, params, state)[id];
    expect(action.disabled ?? undefined).toBe(reason);
  });

  it("offers a mode row only for agents with permission modes", () => {
    expect(Object.keys(actions(CLAUDE, {})).filter((id) => id.startsWith("mode:"))).toEqual(["mode:manual", "mode:editAuto", "mode:plan", "mode:auto"]);
    expect(Object.keys(actions(SHELLY, {})).filter((id) => id.startsWith("mode:"))).toEqual([]);
  });

  it("duplicates the conversation through the launcher as a resumed fork with the pane's settings", async () => {
    started.requests = [];
    await actions(CLAUDE, { conversationId: "c-1", mode: "plan", effort: "high", model: "opus", profileId: 2, worktreeId: "wt-1" }).duplicate.run!();
    expect(started.requests).toEqual([
      { agentId: "claude", name: "Claude Code (copy)", cwd: "/w/app", resume: true, fork: true, conversationId: "c-1", profileId: 2, mode: "plan", effort: "high", model: "opus", worktreeId: "wt-1" },
    ]);
  });

  it("switching the model or the effort opens the composer's popover for it", async () => {
    started.popovers = [];
    const list = actions(CLAUDE, {});
    await list["switch-model"].run!();
    await list.effort.run!();
    expect(started.popovers).toEqual(["model", "effort"]);
  });

  it("tells what ZUVO can control for an agent", () => {
    expect(controlSummary(CLAUDE).split("\n")).toEqual([
      "First message: yes · Brief: as system prompt",
      "Model flag: yes · Reasoning effort: yes · Permission modes: yes",
      "Restart with new settings: resumes this exact conversation (by id) while ZUVO knows it · Duplicate: yes",
      "Queued messages: typed automatically when its prompt is on screen",
      "Token usage, cost and context limits are not available: ZUVO does not read them from CLI sessions.",
    ]);
    expect(controlSummary(agent("x", "X", { acceptsPrompt: false }))).toContain("First message: no · Brief: no");
    expect(controlSummary(SHELLY)).toContain("Queued messages: not automatic: ZUVO cannot recognise its prompt");
  });
});
