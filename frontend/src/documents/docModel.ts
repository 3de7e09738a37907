import type * as Monaco from "monaco-editor";

// What the document registry needs of a text model; the code editor's models provide it, and the
// unit tests provide a small one of their own.

export interface DocRange {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

export interface DocModel {
  readonly uri: { toString(): string };
  getValue(): string;
  getAlternativeVersionId(): number;
  getEOL(): string;
  setEOL(eol: "LF" | "CRLF"): void;
  getLineCount(): number;
  getLineContent(line: number): string;
  getFullModelRange(): DocRange;
  applyEdits(edits: { range: DocRange; text: string }[]): void;
  onDidChangeContent(listener: () => void): { dispose(): void };
  isDisposed(): boolean;
  dispose(): void;
}

export interface ModelFactory {
  /** A model for the file at `path`; any model already registered for its URI is disposed first. */
  create(path: string, text: string, eol: "LF" | "CRLF"): DocModel;
}

/** The code editor's own text models behind the document interface. */
export function monacoModelFactory(monaco: typeof Monaco): ModelFactory {
  const wrap = (model: Monaco.editor.ITextModel): DocModel & { monacoModel: Monaco.editor.ITextModel } => ({
    monacoModel: model,
    uri: model.uri,
    getValue: () => model.getValue(),
    getAlternativeVersionId: () => model.getAlternativeVersionId(),
    getEOL: () => model.getEOL(),
    setEOL: (eol) => model.pushEOL(eol === "CRLF" ? monaco.editor.EndOfLineSequence.CRLF : monaco.editor.EndOfLineSequence.LF),
    getLineCount: () => model.getLineCount(),
    getLineContent: (line) => model.getLineContent(line),
    getFullModelRange: () => model.getFullModelRange(),
    applyEdits: (edits) => {
      model.pushStackElement();
      model.pushEditOperations([], edits, () => null);
      model.pushStackElement();
    },
    onDidChangeContent: (listener) => model.onDidChangeContent(listener),
    isDisposed: () => model.isDisposed(),
    dispose: () => model.dispose(),
  });
  return {
    create(path, text, eol) {
      const uri = monaco.Uri.file(path);
      monaco.editor.getModel(uri)?.dispose();
      const model = monaco.editor.createModel(text, undefined, uri);
      model.setEOL(eol === "CRLF" ? monaco.editor.EndOfLineSequence.CRLF : monaco.editor.EndOfLineSequence.LF);
      return wrap(model);
    },
  };
}

/** The code editor model behind a document model made by `monacoModelFactory`. */
export function monacoModelOf(model: DocModel): Monaco.editor.ITextModel {
  return (model as DocModel & { monacoModel: Monaco.editor.ITextModel }).monacoModel;
}
