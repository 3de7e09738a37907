import { loadMonaco } from "../components/loaders";
import { createStore, useStore } from "../store/store";

// The problems that language tools report, errors first, then by path and line.

export type Severity = "error" | "warning" | "other";

export interface Problem {
  path: string;
  severity: Severity;
  message: string;
  line: number;
  column: number;
  source: string;
}

const RANK: Record<Severity, number> = { error: 0, warning: 1, other: 2 };

export function sortProblems(list: Problem[]): Problem[] {
  return [...list].sort((a, b) => RANK[a.severity] - RANK[b.severity] || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0) || a.line - b.line || a.column - b.column);
}

export const problemsStore = createStore<{ problems: Problem[] }>({ problems: [] });

export function useProblems(): Problem[] {
  return useStore(problemsStore, (s) => s.problems);
}

export function problemCounts(): { errors: number; warnings: number } {
  const list = problemsStore.get().problems;
  return { errors: list.filter((p) => p.severity === "error").length, warnings: list.filter((p) => p.severity === "warning").length };
}

let watching = false;

/**
 * Follows the markers of the code editor's file models from then on. The documents start it with
 * their first model, so the counts are right before the Problems pane is ever opened.
 */
export async function watchMarkers(): Promise<void> {
  if (watching) return;
  watching = true;
  const { monaco } = await loadMonaco();
  const severity = (s: number): Severity => (s === monaco.MarkerSeverity.Error ? "error" : s === monaco.MarkerSeverity.Warning ? "warning" : "other");
  const collect = () => {
    const problems = monaco.editor
      .getModelMarkers({})
      .filter((m) => m.resource.scheme === "file")
      .map((m) => ({ path: m.resource.path, severity: severity(m.severity), message: m.message, line: m.startLineNumber, column: m.startColumn, source: m.source ?? m.owner }));
    problemsStore.set({ problems: sortProblems(problems) });
  };
  monaco.editor.onDidChangeMarkers(collect);
  collect();
}
