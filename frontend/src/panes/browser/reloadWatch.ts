import { listen } from "../../ipc/events";
import { notify } from "../../ui/notify";
import { onTurnFinished } from "../messageTargets";
import { browserPaneOps } from "./browserPaneOps";

// "Reload after the agent's fix": after errors went to an agent, the page reloads when that agent's
// turn ends with files changed. Turns queued before the message pass first; a watch lasts an hour.

interface Watch {
  agent: string;
  name: string;
  skip: number;
  changed: boolean;
  since: number;
}

export const RELOAD_DELAY_MS = 1500;
const WATCH_LIFETIME_MS = 60 * 60 * 1000;

const watches = new Map<string, Watch>();
let subscribed = false;

/** Whether a change touches something other than the workbench's own `.zuvo` and git's `.git` folders. */
export function changesFiles(payload: { paths?: string[]; overflow?: boolean } | null): boolean {
  if (!payload) return false;
  if (payload.overflow) return true;
  return (payload.paths ?? []).some((path) => !path.split(/[\\/]/).some((segment) => segment === ".zuvo" || segment === ".git"));
}

export function filesChanged(payload: { paths?: string[]; overflow?: boolean } | null): void {
  if (!changesFiles(payload)) return;
  for (const watch of watches.values()) watch.changed = true;
}

/** A new watch for the pane replaces any older one. */
export function startReloadWatch(pane: string, agent: string, name: string, skip: number, now = Date.now()): void {
  watches.set(pane, { agent, name, skip, changed: false, since: now });
  if (subscribed) return;
  subscribed = true;
  void listen<{ paths?: string[]; overflow?: boolean }>("fs-changed", filesChanged);
  onTurnFinished((agentPane) => turnFinished(agentPane));
}

export function dropReloadWatch(pane: string): void {
  watches.delete(pane);
}

export const reloadWatchOf = (pane: string): Readonly<Watch> | null => watches.get(pane) ?? null;

export function turnFinished(agent: string, now = Date.now()): void {
  for (const [pane, watch] of [...watches]) {
    if (watch.agent !== agent) continue;
    if (now - watch.since > WATCH_LIFETIME_MS) {
      watches.delete(pane);
    } else if (watch.skip > 0) {
      watch.skip -= 1;
      watch.changed = false;
    } else {
      setTimeout(() => settle(pane, watch), RELOAD_DELAY_MS);
    }
  }
}

function settle(pane: string, watch: Watch): void {
  if (watches.get(pane) !== watch) return;
  watches.delete(pane);
  const ops = browserPaneOps(pane);
  if (!ops || !ops.autoReload()) return;
  if (!watch.changed) return ops.note(`${watch.name} changed no files: not reloaded`);
  ops.reloadPage().then(
    () => ops.note(`Reloaded after ${watch.name}'s turn`),
    (error: unknown) => notify("warning", `The preview could not reload: ${error instanceof Error ? error.message : String(error)}`),
  );
}
