import { settingsStore } from "../settings/useSettings";
import { builtinCommands } from "./builtin";
import { installKeyHandler } from "../commands/keyHandler";
import { commands } from "../commands/registry";

// The shell registers the built-in table once, before its first render, and keeps the registry's
// overrides in step with the user's "keybindings" setting.

let installed = false;

export function installWorkbenchCommands(): void {
  if (installed) return;
  installed = true;
  commands.register(builtinCommands());
  let last = settingsStore.get().keybindings;
  commands.setOverrides(last);
  settingsStore.subscribe(() => {
    const next = settingsStore.get().keybindings;
    if (next === last) return;
    last = next;
    commands.setOverrides(next);
  });
}

export { installKeyHandler };
