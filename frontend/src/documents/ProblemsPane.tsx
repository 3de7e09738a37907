import { AlertTriangle, CircleX, Info } from "lucide-react";
import { useEffect } from "react";
import { openFile } from "./openFile";
import { baseName, parentPath, relativePath } from "../base/pathKeys";
import { firstRoot } from "../workspace/workspaceStore";
import { useProblems, watchMarkers } from "./problems";
import "../styles/tool.css";

// The problems of the workspace, errors first; a click opens the file at the problem.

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
            <span className="zv-problem-where">{`${p.source} · ${[baseName(p.path), folder].filter(Boolean).join(" ")} [${p.line}, ${p.column}]`}</span>
          </div>
        );
      })}
    </div>
  );
}
