import type { ComposerAction } from "../composer/actionsMenu";
import { commands } from "../commands/registry";
import { api } from "../ipc/api";
import type { ScreenState, SendOutcome } from "../ipc/composerTypes";
import type { AgentInfo, ModeId } from "../sessions/types";
import { choose, confirm, prompt } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { changeLaunchSettings } from "./agentControls";
import { startAgents } from "../services/agentLauncher";
import { modeOptions, permissionPolicy } from "../sessions/launchVocabulary";
import { setPaneTitle, updateParams } from "../sessions/paneParams";
import type { PaneTerminal } from "./paneTerminal";

// The composer menu's actions that belong to the agent pane: its terminal (bookmarks, find, stop),
// its launch settings (model, effort, mode), its conversation commands and the agent views.

export interface PaneActionContext {
  pane: PaneTerminal;
  agent: AgentInfo | undefined;
  title: string;
  sessionId: number | null;
  live: boolean;
  screen: ScreenState | null;
  workspace: string | null;
  openFind: () => void;
  /** Opens the composer's model or effort popover. */
  openLaunch: (kind: "model" | "effort") => void;
}

const yesNo = (v: boolean) => (v ? "yes" : "no");

/** The message box of "What ZUVO can control for this agent". */
export function controlSummary(agent: AgentInfo): string {
  const brief = agent.acceptsBriefFlag ? "as system prompt" : agent.acceptsPrompt ? "in the first message" : "no";
  const restart = agent.resumeById ? "resumes this exact conversation (by id) while ZUVO knows it" : "starts a new conversation (no exact resume)";
  const queue = agent.id === "claude" || agent.id === "codex" ? "typed automatically when its prompt is on screen" : "not automatic: ZUVO cannot recognise its prompt";
  return [
    `First message: ${yesNo(agent.acceptsPrompt)} · Brief: ${brief}`,
    `Model flag: ${yesNo(agent.acceptsModel)} · Reasoning effort: ${yesNo(!!agent.effortArgs)} · Permission modes: ${yesNo(!!agent.modeArgs)}`,
    `Restart with new settings: ${restart} · Duplicate: ${yesNo(agent.canFork)}`,
    `Queued messages: ${queue}`,
    "Token usage, cost and context limits are not available: ZUVO does not read them from CLI sessions.",
  ].join("\n");
}

function localStamp(now: Date): string {
  return now.toLocaleString(undefined, { dateStyle: "short", timeStyle: "short" });
}

export function composerPaneActions(ctx: PaneActionContext): ComposerAction[] {
  const { pane, agent, title, sessionId } = ctx;
  const params = pane.params();
  const name = agent?.name ?? params.agentId ?? "The agent";
  const noSession = sessionId === null ? "No session" : null;
  const claude = params.agentId === "claude";
  const currentMode = (params.mode ?? null) as ModeId | null;

  const bookmark = async (kind: "screen" | "selection") => {
    const content =
      kind === "screen"
        ? ((await api.terminals.terminalScreen({ id: sessionId! })) as string[]).map((l) => l.replace(/\s+$/u, "")).join("\n").trim()
        : (pane.emulator?.term.getSelection() ?? "").trim();
    if (!content) return void notify("info", kind === "screen" ? "Nothing to bookmark." : "Select text in the terminal first.");
    const label = await prompt("Bookmark", { message: "A label to find it again.", value: `${title} — ${localStamp(new Date())}` });
    if (label === null || label.trim() === "") return;
    await api.search.bookmarkAdd({ bookmark: { label: label.trim(), kind, content, source: title, engine: params.agentId, sessionId, workspace: ctx.workspace } });
    notify("info", "Bookmarked.");
  };

  // A command typed into the agent only while it is at its prompt; the composer shows a refusal.
  const agentCommand = async (command: string) => {
    const outcome = (await api.composer.composerSend({ target: pane.paneId, text: command, force: false })) as SendOutcome;
    if (!outcome.sent) throw new Error(`Not sent: the agent is not at its prompt (${outcome.screen.reason}).`);
  };

  const modes = agent?.modeArgs
    ? modeOptions(agent).map<ComposerAction>((m) => ({
        id: `mode:${m.id}`,
        category: "Execution",
        label: `Mode: ${m.label}`,
        hint: m.detail,
        disabled: m.disabled ?? (currentMode === m.id ? "Current mode" : null),
        run: () => changeLaunchSettings(pane, { mode: m.id }),
      }))
    : [];

  return [
    { id: "bookmark-screen", category: "Conversation", label: "Bookmark the agent's screen", disabled: noSession, run: () => bookmark("screen") },
    { id: "bookmark-selection", category: "Conversation", label: "Bookmark selected terminal text", disabled: noSession, run: () => bookmark("selection") },
    { id: "show-bookmarks", category: "Conversation", label: "Show bookmarks", run: () => commands.runById("zuvo.view.bookmarks") },
    { id: "search-output", category: "Conversation", label: "Search the agent's output", hint: "Ctrl+Shift+F in the terminal", run: ctx.openFind },
    {
      id: "rename",
      category: "Conversation",
      label: "Rename pane…",
      run: async () => {
        const next = await prompt("Rename", { value: title, validate: (t) => (t.trim() === "" ? "Enter a name" : null) });
        if (next !== null && next.trim() !== "") setPaneTitle(pane.paneId, next.trim());
      },
    },
    {
      id: "duplicate",
      category: "Conversation",
      label: "Duplicate conversation",
      hint: "continues a copy in a new pane; this one stays as it is",
      disabled: !params.conversationId ? "No conversation id yet" : agent && !agent.canFork ? `${name} cannot copy a conversation` : null,
      run: () =>
        startAgents([
          {
            agentId: params.agentId!,
            name: `${title} (copy)`,
            cwd: params.cwd,
            resume: true,
            fork: true,
            conversationId: params.conversationId,
            profileId: params.profileId ?? null,
            mode: params.mode ?? null,
            effort: params.effort ?? null,
            model: params.model ?? null,
            worktreeId: params.worktreeId ?? null,
          },
        ]),
    },
    {
      id: "rewind",
      category: "Conversation",
      label: "Rewind conversation…",
      hint: "Claude Code's own /rewind: pick a checkpoint; it asks before restoring files",
      disabled: !claude ? "Only Claude Code has a rewind ZUVO can open" : ctx.screen !== "prompt" ? "The agent is not at its prompt" : null,
      run: () => agentCommand("/rewind"),
    },
    {
      id: "clear",
      category: "Conversation",
      label: "Clear conversation",
      hint: "Claude Code's /clear; files are not touched",
      disabled: claude ? null : "Only for Claude Code",
      run: async () => {
        if (!(await confirm("Clear conversation", `${title} starts over with an empty context. Files are not changed.`, { confirmLabel: "Clear" }))) return;
        await agentCommand("/clear");
        // The conversation the pane knew is gone; a restart must not resume it.
        updateParams(pane.paneId, { conversationId: null });
      },
    },
    { id: "switch-model", category: "Model", label: "Switch model…", disabled: agent && !agent.acceptsModel ? `${name} has no model flag` : null, run: () => ctx.openLaunch("model") },
    { id: "effort", category: "Model", label: "Reasoning effort…", disabled: agent && !agent.effortArgs ? `${name} has no effort setting` : null, run: () => ctx.openLaunch("effort") },
    {
      id: "what-zuvo-controls",
      category: "Model",
      label: "What ZUVO can control for this agent",
      disabled: agent ? null : "The agent is not detected",
      run: () => choose(`${name} in ZUVO`, controlSummary(agent!), [{ label: "Close", value: "close", primary: true }]),
    },
    { id: "usage", category: "Model", label: "Estimated usage and context limit", disabled: "Not available for CLI sessions: ZUVO does not read the agent's token counts" },
    ...modes,
    {
      id: "mode-default",
      category: "Execution",
      label: "Mode: agent's own default",
      disabled: currentMode === null ? "Current mode" : null,
      run: () => changeLaunchSettings(pane, { mode: null }),
    },
    {
      id: "policy",
      category: "Execution",
      label: "View permission policy",
      disabled: agent ? null : "The agent is not detected",
      run: () => choose("Permission policy", permissionPolicy(agent!, currentMode), [{ label: "Close", value: "close", primary: true }]),
    },
    {
      id: "stop-agent",
      category: "Execution",
      label: "Stop the agent process",
      disabled: ctx.live && sessionId !== null ? null : "Not running",
      run: async () => {
        if (!(await confirm("Stop agent", `End ${title}'s process? Queued messages stay queued.`, { confirmLabel: "Stop", danger: true }))) return;
        await api.terminals.terminalKill({ id: sessionId! });
      },
    },
    { id: "create-teammate", category: "Agents", label: "Create teammate…", run: () => commands.runById("zuvo.team.new") },
    { id: "add-agents", category: "Agents", label: "Add agents…", run: () => commands.runById("zuvo.agent.launch") },
    { id: "swarm", category: "Agents", label: "Assign a task to several agents (Swarm)…", run: () => commands.runById("zuvo.agent.swarm") },
    { id: "open-team", category: "Agents", label: "Open team", run: () => commands.runById("zuvo.view.team") },
    { id: "open-workspaces", category: "Agents", label: "Open Workspaces (agents by folder)", run: () => commands.runById("zuvo.view.workspaces") },
  ];
}
