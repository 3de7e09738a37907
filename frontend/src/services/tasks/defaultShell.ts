import { api } from "../../ipc/api";
import { setting } from "../../settings/useSettings";

/** The one default shell: the setting `terminal.shell`, else the first the back end names. */
export async function defaultShellProgram(): Promise<string> {
  const chosen = setting<string>("terminal.shell");
  if (typeof chosen === "string" && chosen.trim()) return chosen;
  const [program] = (await api.terminals.terminalDefaultShell()) as [string, string[]];
  return program;
}
