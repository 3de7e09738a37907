import { api } from "../ipc/api";
import { openPane } from "../dock/dock";
import { newSessionParams } from "../sessions/paneParams";
import { buildCommandLine, defaultShellArgs, shellKindOf } from "../services/tasks/commandLine";
import { defaultShellProgram } from "../services/tasks/defaultShell";
import { CursorAnswer } from "../services/tasks/cursorAnswer";
import { isRecord } from "../services/tasks/task";
import { firstRoot } from "../workspace/workspaceStore";

// An adapter's "runInTerminal": the debuggee in a terminal of the bottom panel.

export const NO_PROGRAM_TEXT = "runInTerminal names no program";
const COLS = 120;
const ROWS = 30;

export interface TerminalLaunch {
  program: string;
  args: string[];
  cwd: string | null;
  env: Record<string, string> | null;
  title: string;
}

/** What to spawn for the request; `shell` is the default shell, used when the line is one for a shell. */
export function terminalLaunch(request: Record<string, unknown>, sessionName: string | null, shell: string, root: string | null): TerminalLaunch {
  const words = Array.isArray(request.args) ? request.args.filter((a): a is string => typeof a === "string") : [];
  if (words.length === 0 || words[0] === "") throw new Error(NO_PROGRAM_TEXT);
  const env: Record<string, string> = {};
  if (isRecord(request.env)) for (const [k, v] of Object.entries(request.env)) if (typeof v === "string") env[k] = v;
  const title = typeof request.title === "string" && request.title !== "" ? request.title : sessionName || "Debug";
  const cwd = typeof request.cwd === "string" && request.cwd !== "" ? request.cwd : root;
  const base = { cwd, env: Object.keys(env).length > 0 ? env : null, title };
  if (request.argsCanBeInterpretedByShell === true) {
    const kind = shellKindOf(shell);
    return { ...base, program: shell, args: [...defaultShellArgs(kind), buildCommandLine(kind, words[0], words.slice(1))] };
  }
  return { ...base, program: words[0], args: words.slice(1) };
}

/** Spawns the terminal, answers its cursor query once, shows it; resolves to the process id. */
export async function runInTerminal(request: Record<string, unknown>, sessionName: string): Promise<number | undefined> {
  const launch = terminalLaunch(request, sessionName, request.argsCanBeInterpretedByShell === true ? await defaultShellProgram() : "", firstRoot());
  const cursor = new CursorAnswer();
  const info = (await api.terminals.terminalSpawn(
    { shell: launch.program, args: launch.args, cwd: launch.cwd, cols: COLS, rows: ROWS, env: launch.env, title: launch.title, observe: true },
    (raw) => {
      const event = raw as { event: string; data?: string };
      if (event.event === "data" && event.data) cursor.see(event.data);
    },
  )) as { id: number; startedMs: number; pid?: number | null };
  cursor.started(info.id);
  const params = newSessionParams({ kind: "shell", sessionId: info.id, sessionStartedMs: info.startedMs, launch: false, title: launch.title });
  openPane("session", params as unknown as Record<string, unknown>, launch.title, "panel", { inactive: true });
  return typeof info.pid === "number" ? info.pid : undefined;
}
