import { createStore, useStore } from "../store/store";
import { ui } from "../ui/useUi";

// The quick input that extensions drive through the extension-host bridge: one session at a time.

export interface QuickInputButton {
  back?: boolean;
  icon?: string;
  iconPath?: unknown;
  tooltip?: string;
}

export interface QuickInputItem {
  id: string;
  label: string;
  description?: string;
  detail?: string;
  picked?: boolean;
  alwaysShow?: boolean;
  separator?: boolean;
  icon?: string;
  buttons?: QuickInputButton[];
}

export interface QuickInputState {
  kind?: "pick" | "input";
  title?: string;
  step?: number;
  totalSteps?: number;
  buttons?: QuickInputButton[];
  value?: string;
  valueSelection?: [number, number];
  placeholder?: string;
  prompt?: string;
  password?: boolean;
  enabled?: boolean;
  busy?: boolean;
  ignoreFocusOut?: boolean;
  validationMessage?: string;
  validationSeverity?: number;
  items?: QuickInputItem[];
  canSelectMany?: boolean;
  selectedItems?: string[];
  activeItems?: string[];
  matchOnDescription?: boolean;
  matchOnDetail?: boolean;
}

export type QuickInputEvent =
  | { type: "hide" }
  | { type: "value"; value: string }
  | { type: "active"; ids: string[] }
  | { type: "selection"; ids: string[] }
  | { type: "accept" }
  | { type: "button"; index: number }
  | { type: "itemButton"; item: string; index: number };

export const quickInputStore = createStore<{ session: number | null; state: QuickInputState | null }>({ session: null, state: null });

export function useQuickInput<S>(select: (s: { session: number | null; state: QuickInputState | null }) => S): S {
  return useStore(quickInputStore, select);
}

type Sink = (session: number, event: QuickInputEvent) => void;
let sink: Sink = () => undefined;

/** The extension-host bridge says where "quickInput.event" messages go. */
export function setQuickInputSink(next: Sink): void {
  sink = next;
}

/** Sends an event to the owner of the shown session; after "hide" the session is forgotten. */
export function sendQuickInputEvent(event: QuickInputEvent): void {
  const { session } = quickInputStore.get();
  if (session === null) return;
  sink(session, event);
  if (event.type === "hide") quickInputStore.set({ session: null, state: null });
}

export function quickInputShow(session: number, state: QuickInputState): void {
  const current = quickInputStore.get().session;
  if (current !== null && current !== session) sink(current, { type: "hide" });
  ui.closePalette();
  quickInputStore.set({ session, state });
}

export function quickInputUpdate(session: number, patch: Record<string, unknown>): void {
  const { session: current, state } = quickInputStore.get();
  if (current !== session || !state) return;
  const next: Record<string, unknown> = { ...state };
  for (const [key, value] of Object.entries(patch)) {
    if (value === null) delete next[key];
    else next[key] = value;
  }
  quickInputStore.set({ session, state: next as QuickInputState });
}

export function quickInputHide(session: number): void {
  if (quickInputStore.get().session === session) quickInputStore.set({ session: null, state: null });
}
