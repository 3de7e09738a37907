import type { MenuItem } from "../ui/contextMenu";
import type { ServerEntry, ServerState } from "./serverStore";

// The words and the menu of the status bar's language-server item.

export const STATE_WORDS: Record<ServerState, string> = {
  idle: "idle",
  starting: "starting…",
  running: "ready",
  stopped: "stopped",
  failed: "failed",
  missing: "not installed",
  disabled: "disabled",
};

export function serverTooltip(entry: ServerEntry): string {
  const line = `${entry.server.name}: ${STATE_WORDS[entry.state]}`;
  return entry.message ? `${line}\n${entry.message}` : line;
}

export interface ServerActions {
  restart(id: string): void;
  showOutput(id: string): void;
  copyInstallCommand(hint: string): void;
}

export function serverMenu(entry: ServerEntry, actions: ServerActions): MenuItem[] {
  const { server } = entry;
  const items: MenuItem[] = [
    { label: `Restart ${server.name}`, disabled: server.command === null || entry.state === "disabled", run: () => actions.restart(server.id) },
    { label: "Show Output", run: () => actions.showOutput(server.id) },
  ];
  if (entry.state === "missing") items.push({ label: "Copy Install Command", run: () => actions.copyInstallCommand(server.installHint) });
  return items;
}
