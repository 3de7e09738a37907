import type { ComponentType } from "react";
import type { PaneType } from "./paneTypes";

// What a pane type adds to its tab, registered with its content; the rest of a tab is the same for
// every type.

export type PaneParams = Record<string, unknown>;

export interface DocFlags {
  dirty: boolean;
  conflict: boolean;
}

export interface PaneTabLook {
  /** Without one the tab shows the plain icon of its type. */
  Icon?: ComponentType<{ params: PaneParams }>;
  /** A mark after the title, such as whether the pane's process runs. */
  Mark?: ComponentType<{ params: PaneParams }>;
  /** The hover text; the title when there is none. */
  tooltip?: (params: PaneParams) => string | null;
  /** A hook, for panes that show a document: unsaved changes and a conflict with the disk. */
  useDocFlags?: (params: PaneParams) => DocFlags;
}

const looks = new Map<PaneType, PaneTabLook>();

export function registerPaneTab(type: PaneType, look: PaneTabLook): void {
  looks.set(type, look);
}

export function paneTabLook(type: string): PaneTabLook | undefined {
  return looks.get(type as PaneType);
}
