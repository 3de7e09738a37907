import type * as Monaco from "monaco-editor";
import { acceptEdit, hasConflictMarkers, parseConflictBlocks, type ConflictBlock, type ConflictChoice } from "../documents/conflictBlocks";
import { notify } from "../ui/notify";
import { plural } from "../views/status/format";
import type { WorkbenchCommand } from "./registry";
import { activeCodeEditor } from "./gotoLine";

// The Merge Conflict commands on the file of the active pane: accept one side of every block in
// one undoable edit, and move between blocks.

/**
 * The block to move to from the cursor line: the first that starts after it, or the last that
 * ends before it, wrapping round; null without blocks.
 */
export function conflictToVisit(blocks: readonly ConflictBlock[], cursorLine: number, way: "next" | "previous"): ConflictBlock | null {
  if (blocks.length === 0) return null;
  if (way === "next") return blocks.find((b) => b.start > cursorLine) ?? blocks[0];
  return [...blocks].reverse().find((b) => b.end < cursorLine) ?? blocks[blocks.length - 1];
}

function conflictModel(): { editor: Monaco.editor.IStandaloneCodeEditor; model: Monaco.editor.ITextModel } | null {
  const editor = activeCodeEditor();
  const model = editor?.getModel();
  return editor && model ? { editor, model } : null;
}

const hasConflicts = () => {
  const target = conflictModel();
  return target !== null && hasConflictMarkers(target.model.getValue());
};

export type ConflictModel = Pick<Monaco.editor.ITextModel, "getLinesContent" | "getLineCount" | "getLineLength" | "getEOL" | "pushStackElement" | "pushEditOperations">;

/** Replaces every block by the chosen side as one undoable edit; returns how many there were. */
export function acceptAllConflicts(model: ConflictModel, choice: ConflictChoice): number {
  const count = parseConflictBlocks(model.getLinesContent()).length;
  if (count === 0) return 0;
  // Bottom up, each block read afresh: an edit never moves the blocks above it, and a block that
  // now ends the file is cut the way a last block is.
  model.pushStackElement();
  for (let i = count - 1; i >= 0; i--) {
    const block = parseConflictBlocks(model.getLinesContent())[i];
    if (block) model.pushEditOperations([], [acceptEdit(block, choice, model.getLineCount(), (line) => model.getLineLength(line), model.getEOL())], () => null);
  }
  model.pushStackElement();
  return count;
}

function acceptAll(choice: ConflictChoice): void {
  const target = conflictModel();
  const count = target ? acceptAllConflicts(target.model, choice) : 0;
  if (count > 0) notify("info", `${plural(count, "conflict")} resolved. Save the file, then mark it resolved in Source Control.`);
}

function visit(way: "next" | "previous"): void {
  const target = conflictModel();
  if (!target) return;
  const { editor, model } = target;
  const block = conflictToVisit(parseConflictBlocks(model.getLinesContent()), editor.getPosition()?.lineNumber ?? 1, way);
  if (!block) return;
  editor.setPosition({ lineNumber: block.start, column: 1 });
  editor.revealLineInCenter(block.start);
  editor.focus();
}

export function mergeConflictCommands(): WorkbenchCommand[] {
  const command = (id: string, title: string, run: () => void): WorkbenchCommand => ({ id, title, category: "Merge Conflict", when: hasConflicts, run });
  return [
    command("merge-conflict.accept.all-current", "Accept All Current", () => acceptAll("current")),
    command("merge-conflict.accept.all-incoming", "Accept All Incoming", () => acceptAll("incoming")),
    command("merge-conflict.accept.all-both", "Accept All Both", () => acceptAll("both")),
    command("merge-conflict.next", "Next Conflict", () => visit("next")),
    command("merge-conflict.previous", "Previous Conflict", () => visit("previous")),
  ];
}
