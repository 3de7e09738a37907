import type * as Monaco from "monaco-editor";
import type { WorkbenchCommand } from "../commands/registry";
import { dockApi } from "../dock/dock";
import { notify } from "../ui/notify";
import { acceptAllText, adjacentBlock, changedSpan, parseConflictBlocks, type ConflictChoice } from "./conflictBlocks";
import { mergeEditorHost, modelHasConflicts } from "./conflictLens";
import { editorOfPane, focusedEditor } from "./editorRegistry";

// The commands that work through every merge-conflict block of the active file at once, or move
// from block to block.

/** The code editor of the active pane, else the last focused one; only when its text has blocks. */
function conflictEditor(): Monaco.editor.IStandaloneCodeEditor | null {
  const active = dockApi()?.activePanel;
  const editor = (active && editorOfPane(active.id)) ?? focusedEditor();
  const model = editor?.getModel();
  return model && modelHasConflicts(model) ? editor : null;
}

const hasConflicts = () => conflictEditor() !== null;

function acceptAll(choice: ConflictChoice): void {
  const editor = conflictEditor();
  const model = editor?.getModel();
  if (!editor || !model) return;
  const before = model.getValue();
  const { text, count } = acceptAllText(before, choice, model.getEOL());
  if (count === 0) return;
  const span = changedSpan(before, text);
  const from = model.getPositionAt(span.start);
  const to = model.getPositionAt(span.end);
  model.pushStackElement();
  model.pushEditOperations([], [{ range: { startLineNumber: from.lineNumber, startColumn: from.column, endLineNumber: to.lineNumber, endColumn: to.column }, text: span.text }], () => null);
  model.pushStackElement();
  notify("info", `${count} ${count === 1 ? "conflict" : "conflicts"} resolved. Save the file, then mark it resolved in Source Control.`);
}

function goToConflict(direction: 1 | -1): void {
  const editor = conflictEditor();
  const model = editor?.getModel();
  if (!editor || !model) return;
  const line = editor.getPosition()?.lineNumber ?? 1;
  const block = adjacentBlock(parseConflictBlocks(model.getLinesContent()), line, direction);
  if (!block) return;
  editor.setPosition({ lineNumber: block.start, column: 1 });
  editor.revealLineInCenter(block.start);
  editor.focus();
}

function openMergeEditorOfActive(): void {
  const uri = conflictEditor()?.getModel()?.uri;
  if (uri?.scheme === "file") mergeEditorHost()?.open(uri.path);
}

export function conflictCommands(): WorkbenchCommand[] {
  const command = (id: string, title: string, run: () => void): WorkbenchCommand => ({ id, title, category: "Merge Conflict", when: hasConflicts, run });
  return [
    command("merge-conflict.accept.all-current", "Accept All Current", () => acceptAll("current")),
    command("merge-conflict.accept.all-incoming", "Accept All Incoming", () => acceptAll("incoming")),
    command("merge-conflict.accept.all-both", "Accept All Both", () => acceptAll("both")),
    command("merge-conflict.next", "Next Conflict", () => goToConflict(1)),
    command("merge-conflict.previous", "Previous Conflict", () => goToConflict(-1)),
    command("merge-conflict.openMergeEditor", "Open in Merge Editor", openMergeEditorOfActive),
  ];
}
