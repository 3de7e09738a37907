import type { WorkbenchCommand } from "../commands/registry";
import { dockApi } from "../dock/dock";
import { errorMessage } from "../ipc/errors";
import { canKeepRunningInBackground, keepRunningInBackground } from "../sessions/backgroundMode";
import { resumeAllCommand, resumeWaiting } from "../sessions/resumeOffer";
import { sessionsStore, stopSession, useSessions } from "../sessions/useSessions";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { agentControlCommands } from "./agentControls";
import { OPEN_TERMINAL_COMMAND, type TerminalRequest } from "../services/viewActions";
import { openTerminal, toggleTerminal } from "./openTerminal";

// The commands of terminals and running sessions.

const activeSessionPane = () => dockApi()?.activePanel?.view.contentComponent === "session";
const running = () => sessionsStore.get().sessions.filter((s) => s.running);
const runningAgents = () => running().filter((s) => s.kind === "agent");

async function stopActive(): Promise<void> {
  const id = (dockApi()?.activePanel?.params as { sessionId?: unknown } | undefined)?.sessionId;
  const session = typeof id === "number" ? useSessions.find(id) : undefined;
  if (!session?.running) return;
  await stopSession(session).catch((error) => notify("error", `Could not stop the process: ${errorMessage(error)}`));
  void useSessions.refresh();
}

async function stopAll(): Promise<void> {
  const agents = runningAgents();
  if (agents.length === 0) return;
  const n = agents.length;
  const noun = n === 1 ? "agent" : "agents";
  if (!(await confirm("Stop all agents", `Stop ${n} running ${noun}? Their panes stay open with the output so far.`, { confirmLabel: "Stop All", danger: true }))) return;
  await Promise.all(agents.map((s) => stopSession(s).catch(() => undefined)));
  notify("info", `Stopped ${n} ${noun}.`);
  void useSessions.refresh();
}

const textOrNull = (value: unknown): string | null | undefined => (typeof value === "string" || value === null ? value : undefined);

/** The fields of another view's request that a shell pane takes; anything else is left out. */
export function terminalRequestPatch(request: unknown): TerminalRequest {
  const asked = typeof request === "object" && request !== null ? (request as Record<string, unknown>) : {};
  const patch: TerminalRequest = {};
  const cwd = textOrNull(asked.cwd);
  const task = textOrNull(asked.task);
  if (cwd !== undefined) patch.cwd = cwd;
  if (task !== undefined) patch.task = task;
  if (typeof asked.title === "string") patch.title = asked.title;
  return patch;
}

export function terminalCommands(): WorkbenchCommand[] {
  return [
    { id: "zuvo.window.keepRunning", title: "Close Window, Keep Sessions Running", category: "ZUVOFORGE", when: () => running().length > 0 && canKeepRunningInBackground(),
      run: () => void keepRunningInBackground() },
    { id: "zuvo.agent.stopActive", title: "Stop Process in Active Pane", category: "Agents", when: activeSessionPane, run: stopActive },
    { id: "zuvo.agent.resumeAll", title: "Resume All Agents", category: "Agents", when: resumeWaiting, run: resumeAllCommand },
    { id: "zuvo.agent.stopAll", title: "Stop All Agents", category: "Agents", when: () => runningAgents().length > 0, run: stopAll },
    { id: "workbench.action.terminal.new", title: "New Terminal", category: "Terminal", keybinding: "ctrl+shift+`", run: () => void openTerminal("panel") },
    { id: "workbench.action.createTerminalEditor", title: "New Terminal in Editor Area", category: "Terminal", run: () => void openTerminal("auto") },
    { id: "workbench.action.terminal.toggle", title: "Toggle Terminal", category: "Terminal", keybinding: "ctrl+`", run: toggleTerminal },
    { id: OPEN_TERMINAL_COMMAND, title: "New Terminal", category: "Terminal", hidden: true, run: (_target, request) => void openTerminal("panel", terminalRequestPatch(request)) },
    ...agentControlCommands(),
  ];
}
