import { createStore } from "../store/store";
import type { Teammate } from "./launchRequest";

// Whether the teammate editor is open, and on which teammate (null: a new one).

export const teamEditorStore = createStore<{ open: boolean; teammate: Teammate | null }>({ open: false, teammate: null });

export function openTeammateEditor(teammate: Teammate | null = null): void {
  teamEditorStore.set({ open: true, teammate });
}
