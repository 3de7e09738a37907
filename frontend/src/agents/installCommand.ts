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
