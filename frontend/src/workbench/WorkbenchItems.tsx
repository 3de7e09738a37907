import { Bot, CircleX, SquareTerminal, TriangleAlert } from "lucide-react";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { problemCounts, problemsStore } from "../documents/problems";
import { sessionsStore } from "../sessions/useSessions";
import { useStore } from "../store/store";
import { notify } from "../ui/notify";
import { uiStore } from "../ui/useUi";
import { ProductMark } from "../ui/ProductMark";
import { problemsLabel, sessionsLabel } from "../base/format";
import "./status.css";

// The status bar's left items: the launcher, the problem counts and the running sessions.

export function runFromStatus(id: string): void {
  commands.runById(id).catch((error: unknown) => notify("error", error instanceof Error ? error.message : String(error)));
}

export function BrandItem() {
  useRegistryVersion();
  return (
    <button type="button" className="zv-status-item zv-status-brand" title={commands.titleWithChord("ZUVOFORGE: launch agents", "zuvo.agent.launch")}
      aria-label="Launch agents" onClick={() => runFromStatus("zuvo.agent.launch")}>
      <ProductMark size={14} />
    </button>
  );
}

export function ProblemsItem() {
  useRegistryVersion();
  useStore(problemsStore, (s) => s.problems);
  const { errors, warnings } = problemCounts();
  return (
    <button type="button" className="zv-status-item" data-status="problems" title={commands.titleWithChord("Problems", "workbench.actions.view.problems")}
      aria-label={problemsLabel(errors, warnings)} onClick={() => runFromStatus("workbench.actions.view.problems")}>
      <CircleX size={13} /> {errors} <TriangleAlert size={13} /> {warnings}
    </button>
  );
}

export function SessionsItem() {
  const agents = useStore(sessionsStore, (s) => s.sessions.filter((x) => x.running && x.kind === "agent").length);
  const terminals = useStore(sessionsStore, (s) => s.sessions.filter((x) => x.running && x.kind === "shell").length);
  return (
    <button type="button" className="zv-status-item" data-status="sessions" title="Running agents and terminals — open Workspaces"
      aria-label={sessionsLabel(agents, terminals)} onClick={() => uiStore.update({ sidebarVisible: true, sidebarView: "workspaces" })}>
      <Bot size={13} /> {agents} <SquareTerminal size={13} /> {terminals}
    </button>
  );
}
