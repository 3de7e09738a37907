import { sideViewContent } from "../ui/sideViews";
import { clampRightDockWidth, type UiState } from "../ui/useUi";

// The layout document saved per folder: canvas, explorer and side bars.

export const LAYOUT_VERSION = 2;

export interface LayoutDocument {
  v: number;
  layout: unknown;
  expanded: string[];
  rail: { visible: boolean; view: string; width: number };
  dock: { visible: boolean; width: number; view: string };
  explorerSessions: boolean;
}

const PLUGIN_VIEW = /^plugin:[a-z0-9.-]+\/[\w.-]+$/;

export function buildLayoutDocument(layout: unknown, expanded: string[], ui: UiState): LayoutDocument {
  return {
    v: LAYOUT_VERSION,
    layout: layout ?? null,
    expanded,
    rail: { visible: ui.sidebarVisible, view: ui.sidebarView, width: ui.sidebarWidth },
    dock: { visible: ui.rightDockVisible, width: ui.rightDockWidth, view: ui.rightDockView },
    explorerSessions: ui.explorerSessionsOpen,
  };
}

/** A saved side bar view, or "explorer" when it is none this version shows (a view not built yet would be blank). */
export function savedSidebarView(value: unknown): string {
  if (value === "sessions") return "workspaces";
  if (typeof value !== "string") return "explorer";
  if (sideViewContent(value) !== undefined || PLUGIN_VIEW.test(value)) return value;
  return "explorer";
}

export type ParsedDocument =
  | { kind: "ignored" }
  | { kind: "invalid"; reason: string }
  | { kind: "document"; layout: unknown; ui: Partial<UiState>; expanded: string[] | null };

/** Reads a saved document: side bar state always comes back, whatever happens to the canvas layout. */
export function parseLayoutDocument(text: string): ParsedDocument {
  let doc: Record<string, unknown>;
  try {
    doc = JSON.parse(text) as Record<string, unknown>;
  } catch (error) {
    return { kind: "invalid", reason: `it is not valid JSON (${error instanceof Error ? error.message : String(error)})` };
  }
  if (typeof doc !== "object" || doc === null || doc.v !== LAYOUT_VERSION) return { kind: "ignored" };
  const rail = (doc.rail ?? {}) as Record<string, unknown>;
  const dock = (doc.dock ?? {}) as Record<string, unknown>;
  const ui: Partial<UiState> = {
    sidebarVisible: typeof rail.visible === "boolean" ? rail.visible : true,
    sidebarView: savedSidebarView(rail.view),
    sidebarWidth: typeof rail.width === "number" ? rail.width : 260,
    rightDockVisible: typeof dock.visible === "boolean" ? dock.visible : true,
    rightDockWidth: typeof dock.width === "number" ? clampRightDockWidth(dock.width) : 320,
    rightDockView: typeof dock.view === "string" && dock.view.startsWith("ext:") ? dock.view : "activity",
    explorerSessionsOpen: typeof doc.explorerSessions === "boolean" ? doc.explorerSessions : true,
  };
  const expanded = Array.isArray(doc.expanded) ? doc.expanded.filter((p): p is string => typeof p === "string") : null;
  return { kind: "document", layout: doc.layout ?? null, ui, expanded };
}
