import { createStore, useStore } from "../store/store";

export const NARROW_WINDOW_PX = 1200;

export type ToastKind = "info" | "success" | "warning" | "error";

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastProgress {
  message: string;
  percent: number | null;
  cancel?: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
  detail?: string;
  source?: string;
  actions?: ToastAction[];
  progress?: ToastProgress;
  onDismiss?: () => void;
}

export interface Notification {
  id: number;
  kind: ToastKind;
  message: string;
  at: number;
}

export interface DialogButton {
  label: string;
  value: string;
  primary?: boolean;
  danger?: boolean;
}

export type Dialog =
  | { kind: "confirm"; title: string; message: string; buttons: DialogButton[]; resolve: (value: string | null) => void }
  | {
      kind: "prompt";
      title: string;
      value: string;
      message?: string;
      placeholder?: string;
      validate?: (text: string) => string | null | undefined;
      /** Masks the typed text (secrets such as a password input of tasks.json). */
      password?: boolean;
      resolve: (value: string | null) => void;
    };

export interface PickItem {
  id: string;
  label: string;
  description?: string;
  detail?: string;
  current?: boolean;
  /** Why the item cannot be chosen; shown instead of "current". */
  disabled?: string;
}

export interface PaletteState {
  mode: "files" | "commands" | "line" | "pick";
  text: string;
  pick?: { items: PickItem[]; placeholder?: string; title?: string; custom?: (text: string) => string; resolve: (item: PickItem | null) => void };
}

export interface UiState {
  sidebarVisible: boolean;
  sidebarView: string;
  sidebarWidth: number;
  rightDockVisible: boolean;
  rightDockWidth: number;
  rightDockView: string;
  windowNarrow: boolean;
  rightDockNarrowOpen: boolean;
  explorerSessionsOpen: boolean;
  launcher: { preset: number | null; swarm: boolean } | null;
  teammateEditor: { id: string | null } | null;
  palette: PaletteState | null;
  dialog: Dialog | null;
  toasts: Toast[];
  notifications: Notification[];
  unread: number;
  outputChannel: string | null;
}

export const initialUi: UiState = {
  sidebarVisible: true,
  sidebarView: "explorer",
  sidebarWidth: 260,
  rightDockVisible: true,
  rightDockWidth: 320,
  rightDockView: "activity",
  windowNarrow: false,
  rightDockNarrowOpen: false,
  explorerSessionsOpen: true,
  launcher: null,
  teammateEditor: null,
  palette: null,
  dialog: null,
  toasts: [],
  notifications: [],
  unread: 0,
  outputChannel: null,
};

export const uiStore = createStore<UiState>(initialUi);

export function useUi<S>(select: (ui: UiState) => S): S {
  return useStore(uiStore, select);
}

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, Math.round(value)));

export const clampSidebarWidth = (w: number) => clamp(w, 180, 700);
export const clampRightDockWidth = (w: number) => clamp(w, 220, 640);

/** The secondary side bar is shown: visible, and in a narrow window also opened on demand. */
export function rightDockShown(ui: UiState): boolean {
  return ui.rightDockVisible && (!ui.windowNarrow || ui.rightDockNarrowOpen);
}

export const ui = {
  showSidebarView(view: string): void {
    const s = uiStore.get();
    if (s.sidebarVisible && s.sidebarView === view) uiStore.update({ sidebarVisible: false });
    else uiStore.update({ sidebarVisible: true, sidebarView: view });
  },
  toggleSidebar(): void {
    uiStore.update({ sidebarVisible: !uiStore.get().sidebarVisible });
  },
  setSidebarWidth(width: number): void {
    uiStore.update({ sidebarWidth: clampSidebarWidth(width) });
  },
  toggleRightDock(): void {
    const s = uiStore.get();
    if (rightDockShown(s)) uiStore.update({ rightDockVisible: false, rightDockNarrowOpen: false });
    else uiStore.update({ rightDockVisible: true, rightDockNarrowOpen: s.windowNarrow });
  },
  showRightDockView(view: string): void {
    const s = uiStore.get();
    uiStore.update({ rightDockView: view, rightDockVisible: true, rightDockNarrowOpen: s.windowNarrow || s.rightDockNarrowOpen });
  },
  setRightDockWidth(width: number): void {
    uiStore.update({ rightDockWidth: clampRightDockWidth(width) });
  },
  setWindowWidth(width: number): void {
    const narrow = width < NARROW_WINDOW_PX;
    const s = uiStore.get();
    if (narrow === s.windowNarrow) return;
    uiStore.update({ windowNarrow: narrow, rightDockNarrowOpen: narrow ? s.rightDockNarrowOpen : false });
  },
  setExplorerSessionsOpen(open: boolean): void {
    uiStore.update({ explorerSessionsOpen: open });
  },
  openLauncher(preset: number | null = null, swarm = false): void {
    uiStore.update({ launcher: { preset, swarm } });
  },
  closeLauncher(): void {
    uiStore.update({ launcher: null });
  },
  openTeammateEditor(id: string | null): void {
    uiStore.update({ teammateEditor: { id } });
  },
  closeTeammateEditor(): void {
    uiStore.update({ teammateEditor: null });
  },
  openPalette(mode: PaletteState["mode"], text = ""): void {
    closePick();
    uiStore.update({ palette: { mode, text } });
  },
  closePalette(): void {
    closePick();
    uiStore.update({ palette: null });
  },
  showOutput(channel: string | null): void {
    uiStore.update({ outputChannel: channel });
  },
  markRead(): void {
    uiStore.update({ unread: 0 });
  },
};

/** A pending pick resolves null as soon as the palette shows anything else. */
function closePick(): void {
  const pick = uiStore.get().palette?.pick;
  if (pick) pick.resolve(null);
}
