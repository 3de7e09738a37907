import type * as Monaco from "monaco-editor";
import { useEffect, useRef, useState } from "react";
import { pathKey } from "../base/pathKeys";
import { loadMonaco } from "../components/loaders";
import type { PaneProps } from "../dock/paneTypes";
import { monacoModelOf } from "../documents/docModel";
import { useDocView } from "../documents/docState";
import { openDoc } from "../documents/registry";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import ComparePane from "../panes/compare/ComparePane";
import { openDiffEditor } from "../panes/compare/diffEditor";
import "../panes/compare/compare.css";

// The git diff of one file: HEAD against the index (staged) or the index against the working
// tree, whose side is the file's shared document, so edits made here are real edits.

let loads = 0;

function GitDiff({ path, staged }: { path: string; staged: boolean }) {
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Monaco.editor.IStandaloneDiffEditor | null>(null);
  const [inline, setInline] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const dirty = useDocView(pathKey(path))?.dirty === true && !staged;

  useEffect(() => {
    let disposed = false;
    const own: Monaco.editor.ITextModel[] = [];
    let cleanup = () => undefined as void;
    void (async () => {
      try {
        const { monaco } = await loadMonaco();
        const query = `load=${++loads}`;
        const [oldText, indexText, doc] = await Promise.all([
          api.git.gitShow({ path, rev: staged ? "HEAD" : "" }),
          staged ? api.git.gitShow({ path, rev: "" }) : Promise.resolve(null),
          staged ? Promise.resolve(null) : openDoc(path),
        ]);
        if (disposed || !host.current) return;
        const original = monaco.editor.createModel(oldText ?? "", undefined, monaco.Uri.from({ scheme: staged ? "zuvo-head" : "zuvo-index", path, query }));
        own.push(original);
        let modified: Monaco.editor.ITextModel;
        if (doc) modified = monacoModelOf(doc.model);
        else {
          modified = monaco.editor.createModel(indexText ?? "", undefined, monaco.Uri.from({ scheme: "zuvo-index", path, query: `${query}-new` }));
          own.push(modified);
        }
        monaco.editor.setModelLanguage(original, modified.getLanguageId());
        const diff = openDiffEditor(monaco, host.current, { original, modified }, staged);
        editorRef.current = diff.editor;
        cleanup = diff.dispose;
      } catch (failure) {
        if (!disposed) setError(errorMessage(failure));
      }
    })();
    return () => {
      disposed = true;
      cleanup();
      for (const model of own) model.dispose();
      editorRef.current = null;
    };
  }, [path, staged]);

  useEffect(() => editorRef.current?.updateOptions({ renderSideBySide: !inline }), [inline]);

  if (error) return <div className="zv-pane-message zv-danger">{error}</div>;
  return (
    <div className="zv-compare" data-git-diff={staged ? "staged" : "changes"}>
      <div className="zv-compare-header">
        <span className="zv-compare-title">{staged ? "HEAD ↔ Index (staged)" : "Index ↔ Working Tree"}</span>
        {dirty && <span title="The working-tree side has edits that are not saved to disk yet (Ctrl+S saves).">● Unsaved changes</span>}
        <label className="zv-compare-inline">
          <input type="checkbox" checked={inline} onChange={(e) => setInline(e.target.checked)} /> Inline view
        </label>
      </div>
      <div className="zv-compare-host" ref={host} />
    </div>
  );
}

/** The "diff" pane: a comparison of two documents when it names them, else the git diff of `path`. */
export default function DiffPane(props: PaneProps) {
  const { params } = props;
  if (typeof params.left === "string" || typeof params.right === "string") return <ComparePane {...props} />;
  const path = typeof params.path === "string" ? params.path : "";
  return <GitDiff key={`${path}:${params.staged === true}`} path={path} staged={params.staged === true} />;
}
