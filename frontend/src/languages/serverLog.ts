import { openToolPane } from "../dock/openToolPane";
import { outputStore } from "../panes/output/outputStore";
import { ui } from "../ui/useUi";
import type { ServerEntry } from "./serverStore";

// Each language server's lines in the output pane, at most 2000 of them, oldest dropped.

export const SERVER_LOG_LINES = 2000;

export function logServerLine(id: string, name: string, line: string): void {
  outputStore.set((s) => {
    const old = s.servers[id] ?? { name, state: "idle", message: null, lines: [] };
    const lines = [...old.lines, line];
    if (lines.length > SERVER_LOG_LINES) lines.splice(0, lines.length - SERVER_LOG_LINES);
    return { ...s, servers: { ...s.servers, [id]: { ...old, lines } } };
  });
}

/** Shows the Output pane on a server's channel. */
export function showServerOutput(id: string): void {
  ui.showOutput(id);
  openToolPane("output", "Output");
}

export function showServerState(entry: ServerEntry): void {
  outputStore.set((s) => {
    const old = s.servers[entry.server.id] ?? { name: entry.server.name, state: entry.state, message: null, lines: [] };
    return { ...s, servers: { ...s.servers, [entry.server.id]: { ...old, name: entry.server.name, state: entry.state, message: entry.message } } };
  });
}
