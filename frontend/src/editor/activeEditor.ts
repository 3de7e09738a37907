import { createStore } from "../store/store";

// The code editor that has the keyboard focus, as the editor panes report it; the palette's line
// mode, the editor menu entries and the editor actions of the palette act on it.

export interface EditorAction {
  id: string;
  label: string;
  run(): unknown;
}

export interface FocusedCodeEditor {
  lineCount(): number;
  goTo(line: number, column: number): void;
  focus(): void;
  actions(): EditorAction[];
  trigger(actionId: string): void;
}

export const activeEditorStore = createStore<{ editor: FocusedCodeEditor | null }>({ editor: null });

export function focusedEditor(): FocusedCodeEditor | null {
  return activeEditorStore.get().editor;
}
