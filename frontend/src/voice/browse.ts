// "Open site …" said aloud: the Browser pane in use goes there; without one, or when the pane
// cannot make an address of the words, a new pane opens on them.
import type { BrowserPaneOps } from "../panes/browser/browserPaneOps";

export function browseTo(address: string, pane: Pick<BrowserPaneOps, "open"> | null, openNew: () => unknown): unknown {
  if (pane?.open(address)) return undefined;
  return openNew();
}
