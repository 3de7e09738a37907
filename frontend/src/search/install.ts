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

/** The explorer's "Find in Folder…": the folder, relative to its root, as the include. */
export function findInFolder(relativeFolder: string): void {
  setQuery({ include: `${relativeFolder}/**` });
  requestFocus();
}

export const installSearchViews = once((): void => {
  registerSideView("search", SearchView);
  registerPaneContent("search", SearchView);
  registerPaneContent("bookmarks", BookmarksPane);
  commands.register([{ id: "zuvo.view.bookmarks", title: "Show Bookmarks", category: "View", run: openBookmarks }]);
});
