import { dockApi, dockStore } from "../dock/dock";
import { extensionShellOfPane } from "./extensionTerminals";
import type { HostChannel } from "../services/tasks/hostChannel";

// The workbench's terminal panes told to the host as they open and close, so extensions see every
// terminal: shells the user or a task opened get the id "pane:<pane id>"; a pseudoterminal keeps
// its own id, and an extension's shell is already known to the host by the id it made.

interface PaneLike {
  id: string;
  title?: string;
  params?: Record<string, unknown>;
  view: { contentComponent: string };
}

/** The host's id for the terminal a pane shows, or null when the pane is no terminal. */
function terminalIdOf(pane: PaneLike): { id: string; own: boolean } | null {
  const params = pane.params ?? {};
  if (pane.view.contentComponent === "pty" && params.ptyId) return { id: String(params.ptyId), own: false };
  if (pane.view.contentComponent !== "session" || params.kind !== "shell") return null;
  const made = extensionShellOfPane(pane.id);
  return made ? { id: made, own: false } : { id: `pane:${pane.id}`, own: true };
}

export function announceTerminals(rpc: Pick<HostChannel, "notify">): () => void {
  let known = new Map<string, { id: string; own: boolean }>();
  let queued = false;
  let stopped = false;
  const check = () => {
    queued = false;
    if (stopped) return;
    const now = new Map<string, { id: string; own: boolean }>();
    for (const pane of (dockApi()?.panels ?? []) as unknown as PaneLike[]) {
      const terminal = terminalIdOf(pane);
      if (!terminal) continue;
      now.set(pane.id, terminal);
      if (!known.has(pane.id)) rpc.notify("terminal.opened", { id: terminal.id, name: pane.title || "Terminal" });
    }
    // A pseudoterminal's and an extension shell's ends are told where they end.
    for (const [paneId, terminal] of known) if (!now.has(paneId) && terminal.own) rpc.notify("terminal.closed", terminal.id, null);
    known = now;
  };
  // Panes are looked at once the change that opened them has finished, so an extension's shell is
  // known as its own by then.
  const schedule = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(check);
  };
  const stop = dockStore.subscribe(schedule);
  check();
  return () => {
    stopped = true;
    stop();
  };
}
