import { commands } from "../commands/registry";
import type { SessionParams } from "../sessions/paneParams";

// What one view asks of another: each runs the owning view's command, so the asker knows the
// command, never the view that answers it.

export const OPEN_TERMINAL_COMMAND = "zuvo.terminal.open";
export const OPEN_GIT_DIFF_COMMAND = "zuvo.git.openDiff";
export const OPEN_SETTINGS_COMMAND = "workbench.action.openSettings";

/** A shell in the bottom panel; `task` runs in it, `title` names its pane. */
export type TerminalRequest = Partial<Pick<SessionParams, "cwd" | "task" | "title">>;

export function openTerminalWith(request: TerminalRequest): void {
  void commands.runById(OPEN_TERMINAL_COMMAND, undefined, request);
}

/** The working tree's changes of a file (or its staged ones) in the diff pane. */
export function openGitDiff(path: string, staged: boolean): void {
  void commands.runById(OPEN_GIT_DIFF_COMMAND, undefined, path, staged);
}

/** The settings editor with its search set to `query`. */
export function openSettingsFiltered(query: string): void {
  void commands.runById(OPEN_SETTINGS_COMMAND, undefined, query);
}
