import { Blocks, Brain, Bug, Files, GitBranch, Layers, Rocket, Search, Users } from "lucide-react";
import { getPref, setPref } from "../settings/prefs";
import { createStore, useStore } from "../store/store";
import { pick } from "../ui/dialogs";
import { sideViewContent } from "../ui/sideViews";

// Which activity bar entries the user has hidden: read once at start, written on every change.

export const ACTIVITY_ENTRIES = [
  { id: "explorer", label: "Explorer", command: "workbench.view.explorer", needsFolder: true, icon: Files },
  { id: "search", label: "Search", command: "workbench.view.search", needsFolder: true, icon: Search },
  { id: "scm", label: "Source Control", command: "workbench.view.scm", needsFolder: true, icon: GitBranch },
  { id: "debug", label: "Run and Debug", command: "workbench.view.debug", needsFolder: true, icon: Bug },
  { id: "workspaces", label: "Workspaces", command: "zuvo.view.workspaces", needsFolder: false, icon: Layers },
  { id: "team", label: "Team", command: "zuvo.view.team", needsFolder: false, icon: Users },
  { id: "vantor", label: "VANTOR", command: "zuvo.view.vantor", needsFolder: true, icon: Rocket },
  { id: "memory", label: "Memory", command: "zuvo.view.memory", needsFolder: false, icon: Brain },
  { id: "extensions", label: "Extensions", command: "workbench.view.extensions", needsFolder: false, icon: Blocks },
] as const;

/** The entries whose view exists: a button for a view not built yet would open a blank side bar. */
export function availableActivityEntries(): (typeof ACTIVITY_ENTRIES)[number][] {
  return ACTIVITY_ENTRIES.filter((e) => sideViewContent(e.id) !== undefined);
}

const HIDDEN_PREF = "activityBar.hidden";

export const activityIconsStore = createStore<{ hidden: readonly string[] }>({ hidden: [] });

export function useHiddenActivityIcons(): readonly string[] {
  return useStore(activityIconsStore, (s) => s.hidden);
}

export async function loadHiddenActivityIcons(): Promise<void> {
  try {
    const value = await getPref<unknown>(HIDDEN_PREF);
    if (Array.isArray(value)) activityIconsStore.set({ hidden: value.filter((v): v is string => typeof v === "string") });
  } catch {
    // An unreadable preference leaves every icon shown.
  }
}

function storeHidden(hidden: readonly string[]): void {
  activityIconsStore.set({ hidden });
  void setPref(HIDDEN_PREF, hidden).catch(() => undefined);
}

export function toggleActivityIcon(id: string): void {
  const { hidden } = activityIconsStore.get();
  storeHidden(hidden.includes(id) ? hidden.filter((h) => h !== id) : [...hidden, id]);
}

export function showAllActivityIcons(): void {
  storeHidden([]);
}

/** The picker behind "Activity Bar: Show or Hide Icons…": each pick flips one icon until Escape. */
export async function customizeActivityBar(): Promise<void> {
  for (;;) {
    const { hidden } = activityIconsStore.get();
    const chosen = await pick(
      availableActivityEntries().map((e) => ({ id: e.id, label: e.label, detail: hidden.includes(e.id) ? "hidden" : "shown" })),
      "Pick an icon to show or hide it; Escape when done",
      { title: "Show or hide activity bar icons" },
    );
    if (!chosen) return;
    toggleActivityIcon(chosen.id);
  }
}
