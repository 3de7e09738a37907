import type * as Monaco from "monaco-editor";
import { acceptEdit, CONFLICT_OPENING, parseConflictBlocks, type ConflictChoice } from "./conflictBlocks";
import { once } from "../base/once";

// Conflict blocks in code editors: coloured parts with their labels, and lenses above each block
// that accept one side as one undoable edit.

export const ACCEPT_CONFLICT = "zuvo.merge.acceptConflict";
export const OPEN_MERGE_EDITOR = "zuvo.merge.openMergeEditor";

/** The merge pane, handed in by the view that has it: opens one for a file, or says one shows it. */
export interface MergeEditorHost {
  open(path: string): void;
  isOpen(path: string): boolean;
}
let mergeHost: MergeEditorHost | null = null;
export function setMergeEditorHost(host: MergeEditorHost | null): void {
  mergeHost = host;
}
export function mergeEditorHost(): MergeEditorHost | null {
  return mergeHost;
}

/** The merge pane's side views carry their own lenses. */
export const MERGE_SIDE_SCHEME = "zuvo-merge-side";
const DECORATE_DELAY_MS = 120;

// Whether a model has a conflict opening line, known per model version. A file without one stays
// known as such through an edit when no line the edit touched opens a block, so typing in a large
// file never searches all of it again; anything else searches again on the next question.
const known = new WeakMap<Monaco.editor.ITextModel, { version: number; has: boolean }>();
const followed = new WeakSet<Monaco.editor.ITextModel>();

function follow(model: Monaco.editor.ITextModel): void {
  if (followed.has(model)) return;
  followed.add(model);
  model.onDidChangeContent((e) => {
    const before = known.get(model);
    known.delete(model);
    if (!before || before.has || e.isFlush || e.changes.length !== 1 || before.version !== e.versionId - 1) return;
    const change = e.changes[0];
    const first = change.range.startLineNumber;
    const last = Math.min(model.getLineCount(), first + change.text.split("\n").length - 1);
    for (let line = first; line <= last; line++) if (CONFLICT_OPENING.test(model.getLineContent(line))) return;
    known.set(model, { version: e.versionId, has: false });
  });
}

/** Whether some line opens a conflict block; the model searches line by line, without copying the text. */
export function modelHasConflicts(model: Monaco.editor.ITextModel): boolean {
  const version = model.getVersionId();
  const cached = known.get(model);
  if (cached?.version === version) return cached.has;
  const has = model.findNextMatch(CONFLICT_OPENING.source, { lineNumber: 1, column: 1 }, true, true, null, false) !== null;
  known.set(model, { version, has });
  follow(model);
  return has;
}

function blocksOf(model: Monaco.editor.ITextModel) {
  return modelHasConflicts(model) ? parseConflictBlocks(model.getLinesContent()) : [];
}

export function acceptConflict(monaco: typeof Monaco, uri: string, start: number, choice: ConflictChoice): boolean {
  const model = monaco.editor.getModel(monaco.Uri.parse(uri));
  const block = model && blocksOf(model).find((b) => b.start === start);
  if (!model || !block) return false;
  const edit = acceptEdit(block, choice, model.getLineCount(), (line) => model.getLineLength(line), model.getEOL());
  model.pushStackElement();
  model.pushEditOperations([], [edit], () => null);
  model.pushStackElement();
  return true;
}

export const installConflictLens = once((monaco: typeof Monaco): void => {
  monaco.editor.registerCommand(ACCEPT_CONFLICT, (_accessor, uri: string, start: number, choice: ConflictChoice) => acceptConflict(monaco, uri, start, choice));
  monaco.editor.registerCommand(OPEN_MERGE_EDITOR, (_accessor, path: string) => mergeHost?.open(path));
  monaco.languages.registerCodeLensProvider("*", {
    provideCodeLenses(model) {
      if (model.uri.scheme === MERGE_SIDE_SCHEME) return { lenses: [], dispose: () => undefined };
      // Files on disk that no merge pane shows yet can open one.
      const mergeable = model.uri.scheme === "file" && mergeHost !== null && !mergeHost.isOpen(model.uri.path);
      const lenses = blocksOf(model).flatMap((block) => {
        const range = { startLineNumber: block.start, startColumn: 1, endLineNumber: block.start, endColumn: 1 };
        const lens = (title: string, choice: ConflictChoice) => ({ range, command: { id: ACCEPT_CONFLICT, title, arguments: [model.uri.toString(), block.start, choice] } });
        const own = [lens("Accept Current Change", "current"), lens("Accept Incoming Change", "incoming"), lens("Accept Both Changes", "both")];
        return mergeable ? [...own, { range, command: { id: OPEN_MERGE_EDITOR, title: "Open in Merge Editor", arguments: [model.uri.path] } }] : own;
      });
      return { lenses, dispose: () => undefined };
    },
  });
});

/** Keeps an editor's conflict colours up to date; returns the clean-up. */
export function decorateConflicts(monaco: typeof Monaco, editor: Monaco.editor.IStandaloneCodeEditor): () => void {
  const collection = editor.createDecorationsCollection();
  let timer: ReturnType<typeof setTimeout> | null = null;
  // The label follows the line's text, so the range spans the whole line.
  const lineDecoration = (line: number, className: string, colour: string, label?: string): Monaco.editor.IModelDeltaDecoration => ({
    range: { startLineNumber: line, startColumn: 1, endLineNumber: line, endColumn: editor.getModel()?.getLineMaxColumn(line) ?? 1 },
    options: {
      isWholeLine: true,
      className,
      overviewRuler: { color: colour, position: monaco.editor.OverviewRulerLane.Full },
      minimap: { color: colour, position: monaco.editor.MinimapPosition.Inline },
      ...(label ? { after: { content: label, inlineClassName: "zv-conflict-label" } } : {}),
    },
  });
  const update = () => {
    timer = null;
    const model = editor.getModel();
    if (!model) return collection.clear();
    const decorations: Monaco.editor.IModelDeltaDecoration[] = [];
    const current = "rgba(64, 200, 174, 0.5)";
    const base = "rgba(96, 96, 96, 0.4)";
    const incoming = "rgba(64, 166, 255, 0.5)";
    for (const block of blocksOf(model)) {
      decorations.push(lineDecoration(block.start, "zv-conflict-current", current, " (Current Change)"));
      const currentEnd = block.baseLine ?? block.separator;
      for (let l = block.start + 1; l < currentEnd; l++) decorations.push(lineDecoration(l, "zv-conflict-current", current));
      if (block.baseLine !== null) {
        decorations.push(lineDecoration(block.baseLine, "zv-conflict-base", base, " (Base)"));
        for (let l = block.baseLine + 1; l < block.separator; l++) decorations.push(lineDecoration(l, "zv-conflict-base", base));
      }
      decorations.push(lineDecoration(block.separator, "zv-conflict-base", base));
      for (let l = block.separator + 1; l < block.end; l++) decorations.push(lineDecoration(l, "zv-conflict-incoming", incoming));
      decorations.push(lineDecoration(block.end, "zv-conflict-incoming", incoming, " (Incoming Change)"));
    }
    collection.set(decorations);
  };
  const schedule = () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(update, DECORATE_DELAY_MS);
  };
  const subs = [editor.onDidChangeModelContent(schedule), editor.onDidChangeModel(schedule)];
  schedule();
  return () => {
    if (timer) clearTimeout(timer);
    for (const s of subs) s.dispose();
    collection.clear();
  };
}
