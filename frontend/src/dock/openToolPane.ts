import { openPane, panelsOfType, revealPane } from "./dock";
import type { PaneType } from "./paneTypes";

// One pane per tool type: an open one is focused, else one opens (problems, output and the debug
// console in the bottom panel).

const IN_PANEL: ReadonlySet<PaneType> = new Set(["problems", "output", "debugConsole"]);

export function openToolPane(type: PaneType, title: string): void {
  const existing = panelsOfType(type)[0];
  if (existing) revealPane(existing.id);
  else openPane(type, {}, title, IN_PANEL.has(type) ? "panel" : "auto");
}
