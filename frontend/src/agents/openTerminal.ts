import { openPane } from "../dock/dock";

// A new shell session pane in the bottom panel; a task is typed into the shell once it runs.

export function openTerminal(cwd: string | null, task: string | null = null, title = "Terminal"): void {
  openPane("session", { kind: "shell", agentId: null, title, cwd, shell: null, sessionId: null, launch: true, resume: false, task }, title, "panel");
}
