import type { WorkspaceInfo } from "../ipc/types";
import { createStore, useStore } from "../store/store";

// The open workspace (null without one), and the explorer's expanded folders that the saved layout
// carries. The explorer view builds on this store.

export interface WorkspaceState {
  info: WorkspaceInfo | null;
  expanded: string[];
}

export const workspaceStore = createStore<WorkspaceState>({ info: null, expanded: [] });

export function useWorkspace<S>(select: (s: WorkspaceState) => S): S {
  return useStore(workspaceStore, select);
}

export function firstRoot(): string | null {
  return workspaceStore.get().info?.roots[0] ?? null;
}

/** The root of the open workspace that holds `path`, or null. */
export function workspaceRootFor(path: string): string | null {
  for (const root of workspaceStore.get().info?.roots ?? []) {
    const base = root.replace(/\/+$/, "");
    if (path === base || path.startsWith(`${base}/`)) return root;
  }
  return null;
}
