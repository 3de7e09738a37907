// The state of every agent pane with a composer: one pane_states call about once a second for all
// of them, and one shortly after each "composer-changed".
import { api } from "../ipc/api";
import { listen } from "../ipc/events";
import { createStore } from "../store/store";
import type { PaneEntry } from "./types";

export const paneStates = createStore<{ panes: Record<string, PaneEntry> }>({ panes: {} });

const POLL_MS = 1000;
const AFTER_EVENT_MS = 50;
const MAX_PER_CALL = 64;

const targets = new Map<string, number>();
let timer: ReturnType<typeof setTimeout> | null = null;
let stopEvents: (() => void) | null = null;

export async function refreshPaneStates(): Promise<void> {
  const list = [...targets.keys()];
  for (let i = 0; i < list.length; i += MAX_PER_CALL) {
    const entries = (await api.composer.paneStates({ targets: list.slice(i, i + MAX_PER_CALL) })) as PaneEntry[];
    paneStates.set((s) => {
      const panes = { ...s.panes };
      for (const entry of entries) panes[entry.target] = entry;
      return { panes };
    });
  }
}

function schedule(delay: number): void {
  if (timer) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    if (targets.size === 0) return;
    void refreshPaneStates()
      .catch(() => undefined)
      .finally(() => {
        if (!timer && targets.size > 0) schedule(POLL_MS);
      });
  }, delay);
}

/** Keeps `target` in the polled set until the returned function is called. */
export function watchPane(target: string): () => void {
  targets.set(target, (targets.get(target) ?? 0) + 1);
  if (!stopEvents) {
    void listen<string>("composer-changed", (changed) => {
      if (targets.has(changed)) schedule(AFTER_EVENT_MS);
    }).then((stop) => {
      if (targets.size === 0) stop();
      else stopEvents = stop;
    });
  }
  schedule(0);
  return () => {
    const left = (targets.get(target) ?? 1) - 1;
    if (left > 0) {
      targets.set(target, left);
      return;
    }
    targets.delete(target);
    paneStates.set((s) => {
      const panes = { ...s.panes };
      delete panes[target];
      return { panes };
    });
    if (targets.size === 0) {
      stopEvents?.();
      stopEvents = null;
    }
  };
}
