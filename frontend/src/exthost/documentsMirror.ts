import type * as Monaco from "monaco-editor";
import type { Endpoint } from "./endpoint";
import { extensionLanguageId } from "../base/languageIds";
import { hostFileUri } from "./workspaceDto";

// The editor's file models mirrored in the host: opened, changed, renamed language, closed.

type Model = Monaco.editor.ITextModel;

export interface ModelSource {
  getModels(): Model[];
  onDidCreateModel(listener: (model: Model) => void): Monaco.IDisposable;
  onWillDisposeModel(listener: (model: Model) => void): Monaco.IDisposable;
  onDidChangeModelLanguage(listener: (e: { model: Model; oldLanguage: string }) => void): Monaco.IDisposable;
}

/** The URI the host knows a model by, or null for a model that is not a file. */
export function modelUri(model: Pick<Model, "uri">): string | null {
  return model.uri.scheme === "file" ? hostFileUri(model.uri.path) : null;
}

const eolOf = (model: Model) => (model.getEOL() === "\r\n" ? "\r\n" : "\n");

export function mirrorDocuments(rpc: Endpoint, source: ModelSource, isDirty: (model: Model) => boolean): () => void {
  const watched = new Map<Model, Monaco.IDisposable>();
  const open = (model: Model) => {
    const uri = modelUri(model);
    if (!uri || watched.has(model)) return;
    rpc.notify("docs.open", { uri, languageId: extensionLanguageId(model.getLanguageId(), model.uri.path), versionId: model.getVersionId(), lines: model.getLinesContent(), eol: eolOf(model), isDirty: isDirty(model) });
    watched.set(model, model.onDidChangeContent((e) => {
      rpc.notify("docs.change", uri, {
        changes: e.changes.map((c) => ({ range: c.range, rangeOffset: c.rangeOffset, rangeLength: c.rangeLength, text: c.text })),
        versionId: e.versionId,
        eol: eolOf(model),
        isDirty: isDirty(model),
      });
    }));
  };
  const close = (model: Model) => {
    const listener = watched.get(model);
    if (!listener) return;
    listener.dispose();
    watched.delete(model);
    rpc.notify("docs.close", modelUri(model));
  };
  const subscriptions = [
    source.onDidCreateModel(open),
    source.onWillDisposeModel(close),
    source.onDidChangeModelLanguage(({ model }) => {
      const uri = modelUri(model);
      if (uri && watched.has(model)) rpc.notify("docs.language", uri, extensionLanguageId(model.getLanguageId(), model.uri.path));
    }),
  ];
  for (const model of source.getModels()) open(model);
  return () => {
    for (const s of subscriptions) s.dispose();
    for (const listener of watched.values()) listener.dispose();
    watched.clear();
  };
}
