import { openTerminalWith } from "./viewActions";
import { confirm } from "../ui/dialogs";
import { firstRoot } from "../workspace/workspaceStore";

// The install command an install hint starts with, when it is one a terminal may run as typed.

const INSTALLERS = new Set(["npm", "pnpm", "yarn", "bun", "pip", "pipx", "python", "py", "rustup", "cargo", "go", "winget", "scoop", "choco"]);
const SHELL_CHARACTERS = /[&|;<>$`]/;

/**
 * The hint up to two blanks or " (", kept only when it starts with a known installer and a blank
 * and holds nothing a shell would treat specially (chaining, redirection, expansion).
 */
export function plainInstallCommand(hint: string | null | undefined): string | null {
  if (!hint) return null;
  let end = hint.length;
  for (const stop of ["  ", " ("]) {
    const at = hint.indexOf(stop);
    if (at >= 0 && at < end) end = at;
  }
  const command = hint.slice(0, end).trim();
  const space = command.indexOf(" ");
  if (space <= 0 || !INSTALLERS.has(command.slice(0, space))) return null;
  if (SHELL_CHARACTERS.test(command) || /[\r\n]/.test(command)) return null;
  return command;
}

/** Asks first, then runs `command` in a new terminal as if the user had typed it. */
export async function runInstallCommand(name: string, command: string, afterwards: string): Promise<void> {
  const ok = await confirm(
    `Install ${name}?`,
    `ZUVOFORGE opens a terminal and runs \`${command}\` there, with your rights, as if you had typed it. ${afterwards}`,
    { confirmLabel: "Run in Terminal" },
  );
  if (ok) openTerminalWith({ cwd: firstRoot(), task: command, title: `Install ${name}` });
}
