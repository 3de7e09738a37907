import { once } from "../base/once";
import { focusedEditor } from "../documents/editorRegistry";
import { commands } from "../commands/registry";
import { openPane, panelsOfType, revealPane } from "../dock/dock";
import { registerPaneContent } from "../dock/paneTypes";
import { registerSideView } from "../ui/sideViews";
import { BookmarksPane } from "./BookmarksPane";
import { requestFocus, setQuery } from "./searchStore";
import { SearchView } from "./SearchView";

// Wires the search view and the bookmarks pane into the workbench.

/** The bookmarks are one pane: opening them again brings that pane forward. */
export function openBookmarks(): void {
  const existing = panelsOfType("bookmarks")[0];
  if (existing) revealPane(existing.id);
  else openPane("bookmarks", {}, "Bookmarks", "tab");
}

/** What `workbench.view.search` does besides showing the view: a one-line selection becomes the pattern. */
export function startSearch(selection: string | null): void {
  if (selection && selection !== "" && !selection.includes("\n")) setQuery({ pattern: selection });
  requestFocus();
}

/** `workbench.view.search` from wherever the user is: the focused editor's selection, if any. */
export function startSearchFromEditor(): void {
  const editor = focusedEditor();
  const selection = editor?.getSelection();
  const text = selection && !selection.isEmpty() ? editor?.getModel()?.getValueInRange(selection) ?? null : null;
  startSearch(text);
}

/** A folder name as a glob that matches it literally ("[id]" folders are common in web projects). */
export function literalGlob(text: string): string {
  return text.replace(/[\\*?[\]{}]/g, (c) => `\\${c}`);
}

/**
 * The explorer's "Find in Folder…": the folder, relative to its root, as the include ("" for a root
 * itself, so no restriction), then the search view as `workbench.view.search` shows it.
 */
export async function findInFolder(relativeFolder: string): Promise<void> {
  setQuery({ include: relativeFolder === "" ? "" : `${literalGlob(relativeFolder)}/**` });
  if (!(await commands.runById("workbench.view.search"))) requestFocus();
}

/** Run by the explorer's context menu with the folder relative to its root. */
export const FIND_IN_FOLDER = "zuvo.search.findInFolder";

export const installSearchViews = once((): void => {
  registerSideView("search", SearchView);
  registerPaneContent("search", SearchView);
  registerPaneContent("bookmarks", BookmarksPane);
  commands.register([
    { id: "zuvo.view.bookmarks", title: "Show Bookmarks", category: "View", run: openBookmarks },
    { id: FIND_IN_FOLDER, title: "Find in Folder…", hidden: true,
      run: (_target, folder) => (typeof folder === "string" ? findInFolder(folder) : undefined) },
  ]);
});
