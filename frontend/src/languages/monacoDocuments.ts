import type * as Monaco from "monaco-editor";
import { onDocSaved } from "../documents/registry";
import type { Disposable, DocumentSource, MarkerSink, OpenDocument } from "./documents";
import type { Marker } from "./markers";
import type { ContentChange } from "./protocol";

// The code editor's file models as the documents language clients follow, and their markers.

type Listener<T extends unknown[]> = (...args: T) => void;

function listeners<T extends unknown[]>() {
  const set = new Set<Listener<T>>();
  return {
    add(listener: Listener<T>): Disposable {
      set.add(listener);
      return { dispose: () => set.delete(listener) };
    },
    fire(...args: T) {
      for (const listener of [...set]) listener(...args);
    },
  };
}

const isFile = (model: Monaco.editor.ITextModel) => model.uri.scheme === "file";

/** The change of one editor edit in protocol terms: zero-based lines, UTF-16 characters. */
export function protocolChanges(event: Pick<Monaco.editor.IModelContentChangedEvent, "changes" | "isEolChange">, text: () => string): ContentChange[] {
  if (event.isEolChange) return [{ text: text() }];
  return event.changes.map((c) => ({
    range: { start: { line: c.range.startLineNumber - 1, character: c.range.startColumn - 1 }, end: { line: c.range.endLineNumber - 1, character: c.range.endColumn - 1 } },
    rangeLength: c.rangeLength,
    text: c.text,
  }));
}

export function monacoDocuments(monaco: typeof Monaco): DocumentSource {
  const opened = listeners<[OpenDocument]>();
  const closed = listeners<[OpenDocument]>();
  const changed = listeners<[OpenDocument, ContentChange[]]>();
  const saved = listeners<[OpenDocument]>();
  const byModel = new Map<Monaco.editor.ITextModel, OpenDocument>();

  const track = (model: Monaco.editor.ITextModel) => {
    if (!isFile(model) || byModel.has(model)) return;
    const doc: OpenDocument = { path: model.uri.path, languageId: () => model.getLanguageId(), version: () => model.getVersionId(), text: () => model.getValue() };
    byModel.set(model, doc);
    model.onDidChangeContent((event) => byModel.get(model) === doc && changed.fire(doc, protocolChanges(event, () => model.getValue())));
    opened.fire(doc);
  };
  const untrack = (model: Monaco.editor.ITextModel) => {
    const doc = byModel.get(model);
    if (!doc) return;
    byModel.delete(model);
    closed.fire(doc);
  };
  for (const model of monaco.editor.getModels()) track(model);
  monaco.editor.onDidCreateModel(track);
  monaco.editor.onWillDisposeModel(untrack);
  // A new language is a new document for the servers: closed for the old one's, opened for the new one's.
  monaco.editor.onDidChangeModelLanguage(({ model }) => {
    untrack(model);
    track(model);
  });
  onDocSaved((savedDoc) => {
    for (const [model, doc] of byModel) if (model.uri.path === savedDoc.path) saved.fire(doc);
  });
  return {
    documents: () => [...byModel.values()],
    onOpen: opened.add,
    onClose: closed.add,
    onChange: changed.add,
    onSave: saved.add,
  };
}

export function monacoMarkers(monaco: typeof Monaco): MarkerSink {
  const severity: Record<Marker["severity"], Monaco.MarkerSeverity> = {
    error: monaco.MarkerSeverity.Error,
    warning: monaco.MarkerSeverity.Warning,
    info: monaco.MarkerSeverity.Info,
    hint: monaco.MarkerSeverity.Hint,
  };
  return {
    set(owner, path, markers) {
      const model = monaco.editor.getModel(monaco.Uri.file(path));
      if (!model) return;
      monaco.editor.setModelMarkers(
        model,
        owner,
        markers.map((m) => ({
          severity: severity[m.severity],
          message: m.message,
          source: m.source,
          code: m.code,
          startLineNumber: m.startLine,
          startColumn: m.startColumn,
          endLineNumber: m.endLine,
          endColumn: m.endColumn,
          tags: m.tags.map((t) => (t === "unnecessary" ? monaco.MarkerTag.Unnecessary : monaco.MarkerTag.Deprecated)),
        })),
      );
    },
    clear(owner) {
      for (const model of monaco.editor.getModels()) monaco.editor.setModelMarkers(model, owner, []);
    },
  };
}
