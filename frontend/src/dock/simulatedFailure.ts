import { createStore, useStore } from "../store/store";

// Panes marked by "Simulate Pane Error": their content fails on its next render, so the pane's
// error view can be checked by hand. Reloading the pane forgets the mark.

export const SIMULATED_FAILURE_MESSAGE = "Simulated error in this pane (Developer: Simulate Pane Error).";

const failingStore = createStore<{ ids: ReadonlySet<string> }>({ ids: new Set() });

export function simulatePaneFailure(id: string): void {
  failingStore.set((s) => ({ ids: new Set([...s.ids, id]) }));
}

export function forgetPaneFailure(id: string): void {
  if (!failingStore.get().ids.has(id)) return;
  failingStore.set((s) => ({ ids: new Set([...s.ids].filter((x) => x !== id)) }));
}

/** Throws during render while the pane is marked; the pane's error boundary catches it. */
export function useSimulatedFailure(id: string): void {
  if (useStore(failingStore, (s) => s.ids.has(id))) throw new Error(SIMULATED_FAILURE_MESSAGE);
}
