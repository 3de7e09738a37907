import { settingsStore } from "../settings/useSettings";
import { builtinCommands } from "./builtin";
import { installKeyHandler as installWindowKeys } from "../commands/keyHandler";
import { commands } from "../commands/registry";
import { quickInputStore } from "../services/quickInputStore";
import { settingsPage } from "../settingsEditor/settingsPageStore";
import { zoomIn, zoomOut } from "./zoom";
import { once } from "../base/once";
import { updateCommands } from "../updates/updateCommands";
import { installTasks } from "../tasks/install";
import { installDebug } from "../debug/install";
import { connectDebugToHost } from "./debugHost";
import { connectTasksToHost } from "./taskHost";

// The shell registers the built-in table once, before its first render, and keeps the registry's
// overrides in step with the user's "keybindings" setting.

export const installWorkbenchCommands = once((): void => {
  commands.register(builtinCommands());
  installTasks();
  connectTasksToHost();
  installDebug();
  connectDebugToHost();
  commands.register(updateCommands());
  let last = settingsStore.get().keybindings;
  commands.setOverrides(last);
  settingsStore.subscribe(() => {
    const next = settingsStore.get().keybindings;
    if (next === last) return;
    last = next;
    commands.setOverrides(next);
  });
});

/** The window's key listener, with the palette, the settings page and zoom of this workbench. */
export function installKeyHandler(): () => void {
  return installWindowKeys({
    quickInputOpen: () => quickInputStore.get().session !== null,
    overlay: { isOpen: () => settingsPage.get().open, close: () => settingsPage.update({ open: false }) },
    zoomIn,
    zoomOut,
  });
}
