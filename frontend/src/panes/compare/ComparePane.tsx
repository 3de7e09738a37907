import type * as Monaco from "monaco-editor";
import { useEffect, useRef, useState } from "react";
import { loadMonaco } from "../../components/loaders";
import type { PaneProps } from "../../dock/paneTypes";
import { openDiffEditor } from "./diffEditor";
import "./compare.css";

// Two documents side by side (or inline). Its models belong to whoever opened the comparison; a
// snapshot of the disk ("zuvo-disk:") is this pane's own and goes with it.

export default function ComparePane({ params }: PaneProps) {
  const left = typeof params.left === "string" ? params.left : "";
  const right = typeof params.right === "string" ? params.right : "";
  const title = typeof params.title === "string" && params.title ? params.title : "Compare";
  const host = useRef<HTMLDivElement>(null);
  const editorRef = useRef<Monaco.editor.IStandaloneDiffEditor | null>(null);
  const [inline, setInline] = useState(false);
  const [missing, setMissing] = useState(false);

  useEffect(() => {
    if (!left || !right) {
      setMissing(true);
      return;
    }
    let disposed = false;
    let cleanup = () => undefined as void;
    void loadMonaco().then(({ monaco }) => {
      if (disposed || !host.current) return;
      const original = monaco.editor.getModel(monaco.Uri.parse(left));
      const modified = monaco.editor.getModel(monaco.Uri.parse(right));
      if (!original || !modified) return setMissing(true);
      const diff = openDiffEditor(monaco, host.current, { original, modified }, monaco.Uri.parse(right).scheme !== "file");
      editorRef.current = diff.editor;
      cleanup = () => {
        diff.dispose();
        if (original.uri.scheme === "zuvo-disk") original.dispose();
      };
    });
    return () => {
      disposed = true;
      cleanup();
      editorRef.current = null;
    };
  }, [left, right]);

  useEffect(() => editorRef.current?.updateOptions({ renderSideBySide: !inline }), [inline]);

  if (missing) return <div className="zv-pane-message">The extension that opened this comparison no longer provides its documents.</div>;
  return (
    <div className="zv-compare">
      <div className="zv-compare-header">
        <span className="zv-compare-title">{title}</span>
        <label className="zv-compare-inline">
          <input type="checkbox" checked={inline} onChange={(e) => setInline(e.target.checked)} /> Inline view
        </label>
      </div>
      <div className="zv-compare-host" ref={host} />
    </div>
  );
}
