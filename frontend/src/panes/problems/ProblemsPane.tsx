import { AlertTriangle, CircleX, Info } from "lucide-react";
import { useEffect } from "react";
import { loadMonaco } from "../../components/loaders";
import { openFile } from "../../documents/openFile";
import { baseName, parentPath, relativePath } from "../../explorer/pathKeys";
import { firstRoot } from "../../workspace/workspaceStore";
import { problemsStore, sortProblems, useProblems, type Severity } from "./problems";
import "../tool.css";

// Markers of the code editor's file models, kept in the problems store while the pane is open.

let watching = false;

async function watchMarkers(): Promise<void> {
  if (watching) return;
  watching = true;
  const { monaco } = await loadMonaco();
  const collect = () => {
    const severity = (s: number): Severity => (s === monaco.MarkerSeverity.Error ? "error" : s === monaco.MarkerSeverity.Warning ? "warning" : "other");
    const problems = monaco.editor
      .getModelMarkers({})
      .filter((m) => m.resource.scheme === "file")
      .map((m) => ({ path: m.resource.path, severity: severity(m.severity), message: m.message, line: m.startLineNumber, column: m.startColumn, source: m.source ?? m.owner }));
    problemsStore.set({ problems: sortProblems(problems) });
  };
  monaco.editor.onDidChangeMarkers(collect);
  collect();
}

const ICONS = { error: CircleX, warning: AlertTriangle, other: Info };

export default function ProblemsPane() {
  const problems = useProblems();
  useEffect(() => void watchMarkers(), []);
  const root = firstRoot();
  if (problems.length === 0) return <div className="zv-empty-note">No problems have been detected in the workspace.</div>;
  return (
    <div className="zv-problems" role="list">
      {problems.map((p, i) => {
        const Icon = ICONS[p.severity];
        const folder = root ? (relativePath(parentPath(p.path), root) ?? parentPath(p.path)) : parentPath(p.path);
        return (
          <div key={i} role="listitem" className="zv-problem-row" onClick={() => openFile(p.path, { reveal: { line: p.line, column: p.column } })}>
            <Icon size={14} className={p.severity === "error" ? "zv-danger" : undefined} />
            <span className="zv-problem-message">{p.message}</span>
            <span className="zv-problem-where">{`${p.source} · ${baseName(p.path)} ${folder} [${p.line}, ${p.column}]`}</span>
          </div>
        );
      })}
    </div>
  );
}
