import type { ComponentType } from "react";

export const PANE_TYPES = [
  "session", "editor", "diff", "merge", "browser", "explorer", "search", "git", "problems", "output", "settings",
  "audit", "sessions", "bookmarks", "extension", "review", "mcp", "plugin", "webview", "pty", "vantor", "debugConsole",
] as const;

export type PaneType = (typeof PANE_TYPES)[number];

/** Types whose live content (terminals, web views, pages) must survive being a hidden tab. */
export const RENDER_WHEN_HIDDEN: ReadonlySet<PaneType> = new Set(["session", "review", "mcp", "webview", "pty", "vantor"]);

export interface PaneProps {
  id: string;
  type: PaneType;
  params: Record<string, unknown>;
  title: string;
}

// Each view registers its pane content when it is built; a type without content is never offered.
const contents = new Map<PaneType, ComponentType<PaneProps>>();

export function registerPaneContent(type: PaneType, component: ComponentType<PaneProps>): void {
  contents.set(type, component);
}

export function paneContent(type: string): ComponentType<PaneProps> | undefined {
  return contents.get(type as PaneType);
}

export function isPaneType(type: unknown): type is PaneType {
  return typeof type === "string" && (PANE_TYPES as readonly string[]).includes(type);
}

export function paneTypeOffered(type: PaneType): boolean {
  return contents.has(type);
}

let counter = 0;
export function newPaneId(type: PaneType): string {
  counter += 1;
  return `${type}-${Date.now().toString(36)}-${counter.toString(36)}`;
}
