import { dockApi } from "../../dock/dock";

// What commands can do with a mounted Browser pane, and which pane they act on.

export interface BrowserPaneOps {
  paneId: string;
  /** The address the pane shows, or an empty string. */
  url: () => string;
  reloadPage: () => Promise<void>;
  /** Back or forward in the page's history, or a reload; a failure is told to the user. */
  navigate: (action: "back" | "forward" | "reload") => void;
  /** Goes to a web address (or a host, a port, words to search for); false when it is none. */
  open: (address: string) => boolean;
  autoReload: () => boolean;
  note: (text: string) => void;
  /** Whether the page is drawn on screen now (its pane is shown and has room). */
  visible: () => boolean;
  /** The pane's send actions, one at a time; `at` is the click that asked, when there was one. */
  sendErrors: (at: Point) => Promise<boolean>;
  sendScreenshot: (at: Point) => Promise<boolean>;
}

export type Point = { x: number; y: number } | null;

const ACTIVATION_LIMIT = 16;
const registered = new Map<string, BrowserPaneOps>();
let activated: string[] = [];

export function registerBrowserPaneOps(ops: BrowserPaneOps): () => void {
  registered.set(ops.paneId, ops);
  return () => {
    if (registered.get(ops.paneId) === ops) registered.delete(ops.paneId);
  };
}

/** Puts a pane at the head of the activation order when its panel becomes active. */
export function noteBrowserPaneActive(paneId: string): void {
  activated = [paneId, ...activated.filter((id) => id !== paneId)].slice(0, ACTIVATION_LIMIT);
}

export const browserPaneOps = (paneId: string): BrowserPaneOps | null => registered.get(paneId) ?? null;

/** The active panel's pane, else the most recently activated one still mounted, else the only one. */
export function activeBrowserPane(): BrowserPaneOps | null {
  const active = dockApi()?.activePanel?.id;
  if (active && registered.has(active)) return registered.get(active)!;
  for (const id of activated) {
    const ops = registered.get(id);
    if (ops) return ops;
  }
  return registered.size === 1 ? [...registered.values()][0] : null;
}
