import type { WorkbenchCommand } from "../commands/registry";
import { dockApi } from "../dock/dock";
import { errorMessage } from "../ipc/errors";
import { canKeepRunningInBackground, keepRunningInBackground } from "../sessions/backgroundMode";
import { resumeAllCommand, resumeWaiting } from "../sessions/resumeOffer";
import { sessionsStore, stopSession, useSessions } from "../sessions/useSessions";
import { confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { agentControlCommands } from "./agentControls";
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
    ...agentControlCommands(),
  ];
}
