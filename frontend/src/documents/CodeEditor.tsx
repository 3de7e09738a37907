import type * as Monaco from "monaco-editor";
import { useEffect, useRef, useState } from "react";
import { loadMonaco } from "../components/loaders";
import { activeGridPaneId, dockApi, dockStore } from "../dock/dock";
import { activeEditorStore, type FocusedCodeEditor } from "../editor/activeEditor";
import { baseName, pathKey } from "../base/pathKeys";
import { RevealButton } from "../panes/RevealButton";
import { PaneLoading } from "../ui/PaneLoading";
import { keepKeysFor, takeKeptKeys } from "./typeAhead";
import { settingsStore } from "../settings/useSettings";
import { installConflictLens, decorateConflicts } from "./conflictLens";
import { monacoModelOf } from "./docModel";
import { docStates, setCursorStatus, useDocView, ENCODING_LABELS } from "./docState";
import { applyReveal, focusedEditor, registerEditor, setFocusedEditor, takePendingReveal } from "./editorRegistry";
import { applyLanguageIndentation, editorOptionsFor, settingsLanguageOf } from "../editor/editorOptions";
import { openCompareWithDisk } from "./compareWithDisk";
import { getDoc, onDocSaved, OpenError, openDoc, revertDoc, saveDoc, saveOnFocusChange, type Doc } from "./registry";

// A code editor pane on the shared document of one file: view state per file, the load and its
// failure, the disk-conflict bar, and Ctrl+S.

const LOAD_ERRORS: Record<string, string> = {
  Binary: "This file is binary and cannot be shown as text.",
  TooLarge: "This file is too large to open in the editor.",
  Encoding: "This file is not UTF-8 or UTF-16 text.",
  NotFound: "This file no longer exists.",
};

function ConflictBar({ path, doc }: { path: string; doc: Doc | undefined }) {
  const view = useDocView(pathKey(path));
  if (!doc || !view || view.conflict === "none") return null;
  const name = baseName(path);
  if (view.conflict === "deleted")
    return (
      <div className="zv-conflict-bar" role="alert">
        <span>{`${name} was deleted on disk. Saving will create it again.`}</span>
        <button type="button" className="zv-btn" onClick={() => void saveDoc(doc)}>Save to Re-create</button>
      </div>
    );
  return (
    <div className="zv-conflict-bar" role="alert">
      <span>{`${name} changed on disk while you have unsaved edits.`}</span>
      <button type="button" className="zv-btn" onClick={() => void openCompareWithDisk(doc)}>Compare</button>
      <button type="button" className="zv-btn" onClick={() => void revertDoc(doc)}>Reload from Disk</button>
      <button type="button" className="zv-btn zv-btn-danger" onClick={() => void saveDoc(doc, { force: true })}>Keep Mine &amp; Overwrite</button>
    </div>
  );
}

/** The palette's line mode and editor actions reach a code editor through this. */
function asFocusedEditor(editor: Monaco.editor.IStandaloneCodeEditor): FocusedCodeEditor {
  return {
    lineCount: () => editor.getModel()?.getLineCount() ?? 0,
    goTo: (line, column) => applyReveal(editor, { line, column }),
    focus: () => editor.focus(),
    actions: () => editor.getSupportedActions().map((a) => ({ id: a.id, label: a.label, run: () => a.run() })),
    trigger: (id) => editor.trigger("palette", id, null),
  };
}

const sizeOf = (model: Monaco.editor.ITextModel | null) => (model ? { lines: model.getLineCount(), chars: model.getValueLength() } : null);

function cursorOf(paneId: string, editor: Monaco.editor.IStandaloneCodeEditor, doc: Doc | undefined): void {
  const model = editor.getModel();
  const position = editor.getPosition();
  if (!model || !position) return;
  const selected = (editor.getSelections() ?? []).reduce((n, s) => n + model.getValueLengthInRange(s), 0);
  const options = model.getOptions();
  setCursorStatus({
    paneId,
    line: position.lineNumber,
    column: position.column,
    selected,
    language: model.getLanguageId(),
    eol: model.getEOL() === "\r\n" ? "CRLF" : "LF",
    encoding: doc ? ENCODING_LABELS[doc.encoding] : "UTF-8",
    indent: options.insertSpaces ? `Spaces: ${options.tabSize}` : `Tab Size: ${options.tabSize}`,
  });
}

export function CodeEditor({ paneId, path }: { paneId: string; path: string }) {
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Monaco.editor.IStandaloneCodeEditor | null>(null);
  const pathRef = useRef(path);
  const viewStates = useRef(new Map<string, Monaco.editor.ICodeEditorViewState | null>());
  const [ready, setReady] = useState(false);
  const [loadingDoc, setLoadingDoc] = useState(false);
  const [failure, setFailure] = useState<OpenError | null>(null);
  const [doc, setDoc] = useState<Doc | undefined>(undefined);
  const waiting = useRef<HTMLDivElement>(null);
  const loading = (loadingDoc || !ready) && !failure;

  // While loading, keys that land nowhere are kept for the editor (opening the file may have
  // started keeping them already).
  useEffect(() => {
    if (loading) keepKeysFor(paneId, () => dockApi()?.activePanel?.id === paneId);
    else if (failure) takeKeptKeys(paneId);
  }, [loading, failure, paneId]);
  useEffect(() => () => void takeKeptKeys(paneId), [paneId]);

  useEffect(() => {
    let disposed = false;
    const cleanups: (() => void)[] = [];
    void loadMonaco().then(({ monaco }) => {
      if (disposed || !host.current) return;
      installConflictLens(monaco);
      const editor = monaco.editor.create(host.current, { ...editorOptionsFor(null), model: null });
      editorRef.current = editor;
      const current = () => getDoc(pathRef.current);
      // An action rather than a command: commands added to several editors all land on the last one.
      editor.addAction({
        id: "zuvo.document.save",
        label: "Save",
        keybindings: [monaco.KeyMod.CtrlCmd | monaco.KeyCode.KeyS],
        run: () => {
          const d = current();
          if (d) void saveDoc(d);
        },
      });
      const focused = asFocusedEditor(editor);
      cleanups.push(
        () => activeEditorStore.get().editor === focused && activeEditorStore.set({ editor: null }),
        registerEditor(paneId, editor, () => pathRef.current),
        decorateConflicts(monaco, editor),
        () => editor.dispose(),
      );
      const subs = [
        editor.onDidFocusEditorText(() => {
          setFocusedEditor(paneId);
          activeEditorStore.set({ editor: focused });
          cursorOf(paneId, editor, current());
        }),
        editor.onDidBlurEditorText(() => saveOnFocusChange()),
      ];
      // The status bar follows the last focused editor: its selection, its options, its line
      // ending, and the encoding a save may have changed.
      const status = () => focusedEditor() === editor && cursorOf(paneId, editor, current());
      // A tab brought to the front reports its cursor even before it has the keyboard.
      const inFront = () => {
        if (activeGridPaneId() === paneId && docStates.get().cursor?.paneId !== paneId) cursorOf(paneId, editor, current());
      };
      cleanups.push(dockStore.subscribe(inFront));
      subs.push(
        editor.onDidChangeCursorSelection(status),
        editor.onDidChangeModelOptions(status),
        editor.onDidChangeModelContent((e) => e.isEolChange && status()),
      );
      cleanups.push(() => subs.forEach((s) => s.dispose()));
      cleanups.push(onDocSaved(status));
      const applySettings = () => {
        const model = editor.getModel();
        editor.updateOptions(editorOptionsFor(sizeOf(model), settingsLanguageOf(model)));
        applyLanguageIndentation(model);
      };
      cleanups.push(settingsStore.subscribe(applySettings));
      subs.push(editor.onDidChangeModelLanguage(applySettings));
      setReady(true);
    });
    return () => {
      disposed = true;
      for (const c of cleanups.reverse()) c();
      editorRef.current = null;
    };
  }, [paneId]);

  useEffect(() => {
    const editor = editorRef.current;
    if (!ready || !editor) return;
    const previous = pathRef.current;
    if (previous !== path && editor.getModel()) viewStates.current.set(pathKey(previous), editor.saveViewState());
    pathRef.current = path;
    let live = true;
    const known = getDoc(path);
    setLoadingDoc(!known);
    setFailure(null);
    openDoc(path).then(
      (opened) => {
        if (!live) return;
        setDoc(opened);
        setLoadingDoc(false);
        const model = monacoModelOf(opened.model);
        // Options first, so a large file is never laid out with the heavy ones.
        editor.updateOptions(editorOptionsFor(sizeOf(model), settingsLanguageOf(model)));
        applyLanguageIndentation(model);
        editor.setModel(model);
        const state = viewStates.current.get(opened.key);
        if (state) editor.restoreViewState(state);
        if (activeGridPaneId() === paneId) cursorOf(paneId, editor, opened);
        const reveal = takePendingReveal(paneId, path);
        const keyboardHere = !document.activeElement || document.activeElement === document.body || waiting.current?.contains(document.activeElement);
        if (reveal) applyReveal(editor, reveal);
        else if (dockApi()?.activePanel?.id === paneId && keyboardHere) editor.focus();
        const typed = takeKeptKeys(paneId);
        if (typed) {
          editor.focus();
          editor.trigger("keyboard", "type", { text: typed });
        }
      },
      (error: unknown) => {
        if (!live) return;
        editor.setModel(null);
        setDoc(undefined);
        setLoadingDoc(false);
        setFailure(error instanceof OpenError ? error : new OpenError(String(error), "Unknown"));
      },
    );
    return () => {
      live = false;
    };
  }, [ready, path, paneId]);

  return (
    <div className="zv-code-editor" ref={waiting} tabIndex={-1} data-keys-for={paneId}>
      <ConflictBar path={path} doc={doc} />
      <div className="zv-code-editor-host" ref={host} style={{ visibility: failure ? "hidden" : "visible" }} />
      {/* The first editor also waits for the editor itself to load. */}
      {loading && <PaneLoading />}
      {failure && (
        <div className="zv-editor-error" role="alert">
          <p>{LOAD_ERRORS[failure.kind] ?? "The file could not be opened."}</p>
          <p className="zv-muted zv-selectable">{failure.message}</p>
          {failure.kind !== "NotFound" && <RevealButton path={path} />}
        </div>
      )}
    </div>
  );
}
