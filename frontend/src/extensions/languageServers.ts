import { api } from "../ipc/api";
import type { LspServer } from "../ipc/types";
import { createStore, useStore } from "../store/store";

// The language servers the Extensions view lists: the catalogue's list, reloaded with the view, and
// what each one does in this session, which the workbench hands in from the editor's server store.

export type ServerState = "idle" | "starting" | "running" | "stopped" | "failed" | "missing" | "disabled";

export interface LiveServer {
  state: ServerState;
  message: string | null;
  startupMs: number | null;
  serverInfo: { name: string; version?: string } | null;
  /** The capability keys the server announced, such as "hoverProvider". */
  capabilities: string[];
  /** Whether the server's output channel has lines. */
  hasOutput: boolean;
}

export interface ServerActions {
  restart(id: string): void;
  showOutput(id: string): void;
}

interface LanguageServersPicture {
  list: LspServer[];
  live: Readonly<Record<string, LiveServer>>;
}

export const languageServerAddOns = createStore<LanguageServersPicture>({ list: [], live: {} });

export function useLanguageServerAddOns<S>(select: (s: LanguageServersPicture) => S): S {
  return useStore(languageServerAddOns, select);
}

let actions: ServerActions | null = null;

/** The workbench hands in the editor's servers: their states as they change, restart and output. */
export function setLanguageServerSource(source: { actions: ServerActions; subscribe(listener: (live: Record<string, LiveServer>) => void): void } | null): void {
  actions = source?.actions ?? null;
  source?.subscribe((live) => languageServerAddOns.set((s) => ({ ...s, live })));
}

export function restartServer(id: string): void {
  actions?.restart(id);
}

export function showServerOutput(id: string): void {
  actions?.showOutput(id);
}

/** Reloads the catalogue's list; a failing call keeps the list it had. */
export async function loadLanguageServers(): Promise<void> {
  try {
    const list = await api.lsp.servers();
    languageServerAddOns.set((s) => ({ ...s, list }));
  } catch {
    // The view keeps the servers it listed.
  }
}

/** Restart needs a server that ran (or tried to) and is not switched off. */
export function canRestart(live: LiveServer | undefined, disabled: boolean): boolean {
  return !disabled && live !== undefined && (live.state === "running" || live.state === "failed" || live.state === "stopped");
}

// Capability keys by the names the Features tab shows, in the order it shows them.
export const CAPABILITY_NAMES: readonly (readonly [key: string, name: string])[] = [
  ["completionProvider", "Completion"],
  ["hoverProvider", "Hover"],
  ["signatureHelpProvider", "Signature help"],
  ["definitionProvider", "Go to Definition"],
  ["typeDefinitionProvider", "Go to Type Definition"],
  ["implementationProvider", "Go to Implementation"],
  ["referencesProvider", "Find All References"],
  ["documentHighlightProvider", "Highlight occurrences"],
  ["documentSymbolProvider", "Outline (document symbols)"],
  ["workspaceSymbolProvider", "Workspace symbols"],
  ["codeActionProvider", "Code actions and quick fixes"],
  ["documentFormattingProvider", "Format document"],
  ["documentRangeFormattingProvider", "Format selection"],
  ["documentOnTypeFormattingProvider", "Format on type"],
  ["renameProvider", "Rename symbol"],
  ["foldingRangeProvider", "Folding"],
  ["selectionRangeProvider", "Smart selection"],
  ["callHierarchyProvider", "Call hierarchy"],
  ["typeHierarchyProvider", "Type hierarchy"],
  ["semanticTokensProvider", "Semantic highlighting"],
  ["inlayHintProvider", "Inlay hints"],
  ["diagnosticProvider", "Pull diagnostics"],
  ["executeCommandProvider", "Server commands"],
];

/** The names of the announced capabilities the Features tab knows, in its order. */
export function capabilityLabels(capabilities: readonly string[]): string[] {
  const announced = new Set(capabilities);
  return CAPABILITY_NAMES.filter(([key]) => announced.has(key)).map(([, name]) => name);
}
