import type { WorkbenchCommand } from "../commands/registry";
import { workspaceTree } from "../workspace/treeStore";
import { openToolPane } from "../dock/openToolPane";
import { choose } from "../ui/dialogs";
import { uiStore } from "../ui/useUi";
import { workspaceStore } from "../workspace/workspaceStore";
import { conflictCommands } from "./conflictCommands";
import { ENCODING_LABELS } from "./docState";
import { activeDocumentPath } from "./paneDocs";
import { getDoc, revertDoc, saveAll, saveDoc, setDocEol, type Encoding } from "./registry";

// The workbench commands that act on documents and open the file tool panes.

const activeDoc = () => {
  const path = activeDocumentPath();
  return path ? getDoc(path) : undefined;
};
const hasActiveDoc = () => activeDoc() !== undefined;
const folderOpen = () => workspaceStore.get().info !== null;
const showExplorer = () => uiStore.update({ sidebarVisible: true, sidebarView: "explorer" });

/** A new-file entry in the explorer, in the selected folder, the selected file's folder or the first root. */
function newFile(): void {
  const folder = workspaceTree.folderFor(workspaceTree.get().selection);
  if (!folder) return;
  showExplorer();
  workspaceTree.startNewEntry("new-file", folder);
}

async function changeEol(): Promise<void> {
  const doc = activeDoc();
  if (!doc) return;
  const answer = await choose("End of Line Sequence", "Choose the line ending for this file. The change is saved with the file.", [
    { label: "Cancel", value: "cancel" },
    { label: "LF", value: "LF" },
    { label: "CRLF", value: "CRLF", primary: true },
  ]);
  if (answer === "LF" || answer === "CRLF") setDocEol(doc, answer);
}

async function saveWithEncoding(): Promise<void> {
  const doc = activeDoc();
  if (!doc) return;
  const answer = await choose("Save with Encoding", `Current encoding: ${ENCODING_LABELS[doc.encoding]}`, [
    { label: "Cancel", value: "cancel" },
    ...Object.entries(ENCODING_LABELS).map(([value, label]) => ({ label, value, primary: value === doc.encoding })),
  ]);
  if (answer && answer in ENCODING_LABELS) await saveDoc(doc, { encoding: answer as Encoding });
}

export function fileCommands(): WorkbenchCommand[] {
  return [
    { id: "workbench.action.files.save", title: "Save", category: "File", keybinding: "ctrl+s", when: hasActiveDoc, run: () => { const d = activeDoc(); return d && saveDoc(d); } },
    { id: "workbench.action.files.saveAll", title: "Save All", category: "File", run: () => saveAll() },
    { id: "workbench.action.files.revert", title: "Revert File", category: "File", when: hasActiveDoc, run: () => { const d = activeDoc(); return d && revertDoc(d); } },
    { id: "editor.action.changeEol", title: "Change End of Line Sequence", category: "File", when: hasActiveDoc, run: changeEol },
    { id: "editor.action.saveWithEncoding", title: "Save with Encoding", category: "File", when: hasActiveDoc, run: saveWithEncoding },
    { id: "workbench.action.files.newUntitledFile", title: "New File…", category: "File", keybinding: "ctrl+n", when: folderOpen, run: newFile },
    {
      id: "workbench.files.action.showActiveFileInExplorer",
      title: "Reveal Active File in Files",
      category: "File",
      when: () => activeDocumentPath() !== null,
      run: () => {
        const path = activeDocumentPath();
        if (!path) return;
        showExplorer();
        return workspaceTree.revealPath(path);
      },
    },
    { id: "zuvo.pane.explorer", title: "Open Explorer Pane", category: "View", when: folderOpen, run: () => openToolPane("explorer", "Explorer") },
    { id: "workbench.actions.view.problems", title: "Show Problems", category: "View", keybinding: "ctrl+shift+m", run: () => openToolPane("problems", "Problems") },
    { id: "zuvo.pane.output", title: "Show Output", category: "View", run: () => openToolPane("output", "Output") },
    ...conflictCommands(),
  ];
}
