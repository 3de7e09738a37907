import { createStore, useStore } from "../store/store";

// Whether the settings page shows over the pane area, and the one-shot request it takes on showing.

export type SettingsTab = "settings" | "keys";

export const settingsPage = createStore<{ open: boolean }>({ open: false });
export interface SettingsRequest {
  query: string | null;
  tab: SettingsTab | null;
}

export const settingsRequest = createStore<SettingsRequest>({ query: null, tab: null });

export function useSettingsPage<S>(select: (s: { open: boolean }) => S): S {
  return useStore(settingsPage, select);
}

export function openSettings(): void {
  settingsRequest.set({ query: null, tab: "settings" });
  settingsPage.update({ open: true });
}

export function openSettingsAt(query: string): void {
  settingsRequest.set({ query, tab: "settings" });
  settingsPage.update({ open: true });
}

export function openKeyboardShortcuts(): void {
  settingsRequest.set({ query: null, tab: "keys" });
  settingsPage.update({ open: true });
}

export function closeSettings(): void {
  settingsPage.update({ open: false });
}

/** The pending request, cleared as it is taken. */
export function takeSettingsRequest(): SettingsRequest {
  const request = settingsRequest.get();
  settingsRequest.set({ query: null, tab: null });
  return request;
}
