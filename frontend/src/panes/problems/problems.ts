import { createStore, useStore } from "../../store/store";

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
