import { loadMonaco } from "../components/loaders";
import { createStore, useStore } from "../store/store";

// The problems that language tools report, errors first, then by path and line. Two kinds of
// source feed it: the code editor's markers on open files, and owners (a language server, a task's
// problem matcher) that publish whole lists per file, including files no editor has open.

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

let editorMarkers: { problem: Problem; owner: string }[] = [];
// owner → path → that file's problems, as the owner last published them.
const ownerLists = new Map<string, Map<string, Problem[]>>();

function publish(): void {
  const all = editorMarkers.filter((m) => !ownerLists.has(m.owner)).map((m) => m.problem);
  for (const byPath of ownerLists.values()) for (const list of byPath.values()) all.push(...list);
  problemsStore.set({ problems: sortProblems(all) });
}

/**
 * Replaces what `owner` reports for `path`; an empty list clears that file. An owner that also puts
 * markers on open editors uses the same owner name there, so its problems are not listed twice.
 */
export function setOwnerProblems(owner: string, path: string, problems: Problem[]): void {
  let byPath = ownerLists.get(owner);
  if (!byPath) ownerLists.set(owner, (byPath = new Map()));
  if (problems.length === 0) byPath.delete(path);
  else byPath.set(path, problems.map((p) => ({ ...p, path })));
  if (byPath.size === 0) ownerLists.delete(owner);
  publish();
}

/** Drops everything `owner` reported (its server stopped, its task was run again). */
export function clearOwnerProblems(owner: string): void {
  if (ownerLists.delete(owner)) publish();
}

export function ownerProblems(owner: string): ReadonlyMap<string, Problem[]> {
  return ownerLists.get(owner) ?? new Map();
}

/** Sets the editor markers' share of the list; markers of a publishing owner are left out. */
export function setEditorMarkers(problems: Problem[], ownerOf: (p: Problem) => string): void {
  editorMarkers = problems.map((problem) => ({ problem, owner: ownerOf(problem) }));
  publish();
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
    const owners = new Map<Problem, string>();
    const problems = monaco.editor
      .getModelMarkers({})
      .filter((m) => m.resource.scheme === "file")
      .map((m) => {
        const p = { path: m.resource.path, severity: severity(m.severity), message: m.message, line: m.startLineNumber, column: m.startColumn, source: m.source ?? m.owner };
        owners.set(p, m.owner);
        return p;
      });
    setEditorMarkers(problems, (p) => owners.get(p) ?? "");
  };
  monaco.editor.onDidChangeMarkers(collect);
  collect();
}
