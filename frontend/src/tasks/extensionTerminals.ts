import { dockApi, openPane, revealPane } from "../dock/dock";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { newSessionParams } from "../sessions/paneParams";
import { firstRoot } from "../workspace/workspaceStore";
import { defaultShellProgram } from "../services/tasks/defaultShell";
import { CursorAnswer } from "../services/tasks/cursorAnswer";
import { openPty, ptyClosed, ptyStore } from "./ptyStore";

// Terminals that extensions create: a shell session in a terminal pane (known to the host as
// "s-<session>"), or a pane of a pseudoterminal that the extension drives.

const COLS = 120;
const ROWS = 30;

export interface TerminalOptions {
  name?: string;
  pty?: boolean;
  shellPath?: string;
  shellArgs?: string[] | string;
  cwd?: string;
  env?: Record<string, string | null>;
  hideFromUser?: boolean;
}

interface Shell {
  sessionId: number;
  startedMs: number;
  name: string;
  paneId: string | null;
}

const shells = new Map<string, Shell>();
const ptyPanes = new Map<string, string>();
let collectionEnv: Record<string, string> = {};

/** The extension-made shell a pane shows, by its host id. */
export function extensionShellOfPane(paneId: string): string | undefined {
  for (const [id, shell] of shells) if (shell.paneId === paneId) return id;
  return undefined;
}

/** Arguments written as one string split at spaces outside double quotes. */
export function splitShellArgs(args: string[] | string | undefined): string[] {
  if (args === undefined) return [];
  if (Array.isArray(args)) return args.map(String);
  return [...args.matchAll(/"([^"]*)"|(\S+)/g)].map((m) => m[1] ?? m[2]);
}

/** The environment extensions set for new terminals ("terminal.environment"). */
export function setCollectionEnvironment(env: Record<string, string>): void {
  collectionEnv = { ...env };
}

function showShell(id: string, shell: Shell, focus: boolean): void {
  if (shell.paneId && dockApi()?.getPanel(shell.paneId)) return revealPane(shell.paneId);
  const params = newSessionParams({ kind: "shell", sessionId: shell.sessionId, sessionStartedMs: shell.startedMs, launch: false, title: shell.name });
  const pane = openPane("session", params as unknown as Record<string, unknown>, shell.name, "panel", { inactive: !focus });
  shell.paneId = pane?.id ?? null;
  shells.set(id, shell);
}

function showPty(id: string, focus: boolean): void {
  const paneId = ptyPanes.get(id);
  if (paneId && dockApi()?.getPanel(paneId)) return revealPane(paneId);
  const pane = openPane("pty", { ptyId: id }, ptyStore.get().names[id] ?? "Terminal", "panel", { inactive: !focus });
  if (pane) ptyPanes.set(id, pane.id);
}

/** "terminal.create": answers the terminal's record, or fails with the extension's name in the text. */
export async function createTerminal(id: string, extensionId: string | null, options: TerminalOptions, closed: (id: string, code: number | null) => void): Promise<{ id: string; name: string; extensionId: string | null; pid?: number | null }> {
  const name = options.name || "Terminal";
  if (options.pty) {
    openPty(id, name);
    if (!options.hideFromUser) showPty(id, false);
    return { id, name, extensionId };
  }
  let hostId = "";
  const cursor = new CursorAnswer();
  try {
    const env = { ...collectionEnv };
    for (const [k, v] of Object.entries(options.env ?? {})) if (typeof v === "string") env[k] = v;
    const info = (await api.terminals.terminalSpawn(
      {
        shell: options.shellPath || (await defaultShellProgram()), args: splitShellArgs(options.shellArgs), cwd: options.cwd ?? firstRoot(),
        cols: COLS, rows: ROWS, env: Object.keys(env).length > 0 ? env : null, title: name, observe: true,
      },
      (raw) => {
        const event = raw as { event: string; data?: string; code?: number | null };
        if (event.data) cursor.see(event.data);
        if (event.event === "exit" && hostId) {
          shells.delete(hostId);
          closed(hostId, event.code ?? null);
        }
      },
    )) as { id: number; startedMs: number; pid?: number };
    cursor.started(info.id);
    hostId = `s-${info.id}`;
    const shell: Shell = { sessionId: info.id, startedMs: info.startedMs, name, paneId: null };
    shells.set(hostId, shell);
    if (!options.hideFromUser) showShell(hostId, shell, false);
    return { id: hostId, name, extensionId, pid: info.pid ?? null };
  } catch (error) {
    throw new Error(`${extensionId ?? "An extension"} could not start a terminal: ${errorMessage(error)}`);
  }
}

/** "terminal.sendText": a shell gets the text with its line breaks as carriage returns. */
export function sendText(id: string, text: string, addNewLine: boolean, toPty: (id: string, data: string) => void): void {
  const data = text.replace(/\r?\n/g, "\r") + (addNewLine ? "\r" : "");
  const shell = shells.get(id);
  if (shell) void api.terminals.terminalWrite({ id: shell.sessionId, data }).catch(() => undefined);
  else if (id in ptyStore.get().names) toPty(id, text + (addNewLine ? "\r" : ""));
}

export function showTerminal(id: string): void {
  const shell = shells.get(id);
  if (shell) showShell(id, shell, true);
  else if (id in ptyStore.get().names) showPty(id, true);
}

/** "terminal.dispose": the session is killed and its pane closed, or the pseudoterminal closed. */
export function disposeTerminal(id: string): void {
  const shell = shells.get(id);
  if (shell) {
    shells.delete(id);
    void api.terminals.terminalKill({ id: shell.sessionId }).catch(() => undefined);
    if (shell.paneId) dockApi()?.getPanel(shell.paneId)?.api.close();
    return;
  }
  const paneId = ptyPanes.get(id);
  ptyPanes.delete(id);
  if (paneId && dockApi()?.getPanel(paneId)) dockApi()?.getPanel(paneId)?.api.close();
  else ptyClosed(id);
}

/** The host stopped: its pseudoterminals end with it. */
export function closeExtensionTerminals(): void {
  for (const id of Object.keys(ptyStore.get().names)) disposeTerminal(id);
  shells.clear();
}
