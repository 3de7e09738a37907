import { createStore, useStore } from "../../store/store";

// The extension host's state as the Extensions view shows it: whether it runs, why not, and each
// extension's activation status (lower-case id), which the host reports.

export type HostPhase = "off" | "starting" | "running" | "no-node" | "failed" | "crashed" | "stopped";

export interface NodeProbe {
  path: string | null;
  version: string | null;
  problem: string | null;
}

export interface ExtensionStatus {
  id: string;
  state: "activating" | "active" | "failed" | "incompatible";
  activationMs?: number;
  reason?: string;
  error?: string;
  restricted?: boolean;
}

export interface HostState {
  state: HostPhase;
  message: string | null;
  node: NodeProbe | null;
  statuses: Readonly<Record<string, ExtensionStatus>>;
  startedAt: number | null;
}

export const hostStateStore = createStore<HostState>({ state: "off", message: null, node: null, statuses: {}, startedAt: null });

export function useHostState<S>(select: (s: HostState) => S): S {
  return useStore(hostStateStore, select);
}

/**
 * Keeps the statuses the host reported. With `onlyNew`, for an answer that may arrive after the
 * host's later reports of the same extensions (its promise settles after the messages that came
 * with it), only extensions not known yet are taken.
 */
export function storeStatuses(list: unknown, onlyNew = false): void {
  if (!Array.isArray(list)) return;
  const next = { ...hostStateStore.get().statuses };
  for (const status of list as ExtensionStatus[]) {
    if (!status || typeof status.id !== "string") continue;
    const key = status.id.toLowerCase();
    if (!onlyNew || !(key in next)) next[key] = status;
  }
  hostStateStore.update({ statuses: next });
}

/** Whether the host runs the extension: activated or activating, and not held back by trust. */
export function isRunning(status: ExtensionStatus | undefined): boolean {
  return (status?.state === "active" || status?.state === "activating") && status.restricted !== true;
}

/** The words the Extensions view shows for an extension's status, or null when it has none. */
export function statusLabel(status: ExtensionStatus | undefined): string | null {
  if (!status) return null;
  if (status.restricted) return "restricted: the workspace is not trusted";
  if (status.state === "failed") return `failed: ${status.error ?? "activation failed"}`;
  if (status.state === "active") return status.activationMs === undefined ? "activated" : `activated in ${status.activationMs} ms`;
  return status.state;
}
