import { findPanel, openPane, panelsOfType, revealPane } from "../dock/dock";
import { loadMonaco } from "../components/loaders";
import { openDoc } from "./registry";

// Compare panes of two documents given by URI (pane type "diff" with `left` and `right`).

const nameOf = (uri: string) => decodeURIComponent(uri.replace(/[?#].*$/, "").slice(uri.replace(/[?#].*$/, "").lastIndexOf("/") + 1));

/** Both documents must be available: an existing model, or a file that opens as a document. */
export async function openDiffOf(left: string, right: string, title?: string): Promise<boolean> {
  const { monaco } = await loadMonaco();
  const available = async (uri: string) => {
    const parsed = monaco.Uri.parse(uri);
    if (monaco.editor.getModel(parsed)) return true;
    if (parsed.scheme !== "file") return false;
    return openDoc(parsed.path).then(
      () => true,
      () => false,
    );
  };
  const [a, b] = await Promise.all([available(left), available(right)]);
  if (!a || !b) {
    const { notify } = await import("../ui/notify");
    notify("error", "A document of the diff could not be opened.");
    return false;
  }
  const existing = findPanel("diff", (p) => p.left === left && p.right === right);
  if (existing) {
    revealPane(existing.id);
    return true;
  }
  const rightUri = monaco.Uri.parse(right);
  const path = rightUri.scheme === "file" ? rightUri.path : "";
  const editor = panelsOfType("editor")[0];
  if (editor) editor.api.setActive();
  openPane("diff", { left, right, title: title ?? null, path, staged: false }, title ?? `${nameOf(left)} ↔ ${nameOf(right)}`, editor ? "tab" : "auto");
  return true;
}

/** Closes every compare pane with that URI on either side; true when one closed. */
export function closeDiffOf(uri: string): boolean {
  const panes = panelsOfType("diff").filter((p) => {
    const params = (p.params ?? {}) as { left?: string; right?: string };
    return params.left === uri || params.right === uri;
  });
  for (const p of panes) p.api.close();
  return panes.length > 0;
}
