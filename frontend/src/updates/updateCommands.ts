import type { WorkbenchCommand } from "../commands/registry";
import { commandMenuEntry } from "../commands/menuEntry";
import type { MenuItem } from "../ui/contextMenu";
import { checkForUpdates, restartToUpdate } from "./updateActions";
import { isBuildCopy, updateStore } from "./updateStore";

export function updateCommands(): WorkbenchCommand[] {
  return [
    { id: "zuvo.update.check", title: "Check for Updates…", category: "ZUVOFORGE", when: () => !isBuildCopy(), run: checkForUpdates },
    { id: "zuvo.update.install", title: "Restart to Update", category: "ZUVOFORGE", when: () => updateStore.get().status.state === "ready", run: restartToUpdate },
  ];
}

/** The manage menu's last entries: Restart to Update when ready, else Check for Updates; nothing in a "build" copy. */
export function updateMenuEntries(): MenuItem[] {
  const { status } = updateStore.get();
  if (status.state === "ready") return ["separator", commandMenuEntry("zuvo.update.install", `Restart to Update (${status.version})`)];
  if (isBuildCopy(status)) return [];
  return ["separator", commandMenuEntry("zuvo.update.check", "Check for Updates…")];
}
