import type { DiffLine } from "./lineDiff";

// What the bodies of tool cards show, as data: todo lists, file changes, output sizes, the
// agent's own patch as diff lines, and diff lines paired for a side-by-side view.

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === "string" ? v : "");

export type TodoState = "completed" | "in_progress" | "pending";

export interface Todo {
  text: string;
  state: TodoState;
}

/** A todo list's entries; the one in progress says what is being done (its activeForm). */
export function todoItems(input: Obj): Todo[] {
  if (!Array.isArray(input.todos)) return [];
  return input.todos.flatMap((entry) => {
    if (!isObj(entry)) return [];
    const state: TodoState = entry.status === "completed" ? "completed" : entry.status === "in_progress" ? "in_progress" : "pending";
    const text = (state === "in_progress" && str(entry.activeForm)) || str(entry.content);
    return text ? [{ text, state }] : [];
  });
}

export interface FileChangeRow {
  kind: "Added" | "Updated" | "Deleted";
  path: string;
  /** The path relative to the workspace root, or the path itself outside it. */
  shown: string;
}

const CHANGE_KINDS: Record<string, FileChangeRow["kind"]> = { add: "Added", update: "Updated", delete: "Deleted" };

export function fileChanges(input: Obj, root: string | null): FileChangeRow[] {
  if (!Array.isArray(input.changes)) return [];
  const base = root ? `${root.replace(/\/+$/, "")}/` : null;
  return input.changes.flatMap((change) => {
    if (!isObj(change) || !str(change.path)) return [];
    const path = str(change.path);
    const shown = base && path.startsWith(base) ? path.slice(base.length) : path;
    return [{ kind: CHANGE_KINDS[str(change.kind).toLowerCase()] ?? "Updated", path, shown }];
  });
}

/** The toggle that opens a Read, Glob or Grep output: its line count, or "Error". */
export function outputSize(output: string, failed: boolean): string {
  if (failed) return "Error";
  const trimmed = output.replace(/\s+$/, "");
  const lines = trimmed === "" ? 0 : trimmed.split("\n").length;
  return lines === 1 ? "1 line" : `${lines} lines`;
}

/** The agent's structured patch (hunks of "-", "+" and context lines) as diff lines; null without one. */
export function patchLines(structured: unknown): DiffLine[] | null {
  const hunks = isObj(structured) ? structured.structuredPatch : null;
  if (!Array.isArray(hunks) || hunks.length === 0) return null;
  const out: DiffLine[] = [];
  for (const hunk of hunks) {
    if (!isObj(hunk) || !Array.isArray(hunk.lines)) continue;
    let oldNo = typeof hunk.oldStart === "number" ? hunk.oldStart : 1;
    let newNo = typeof hunk.newStart === "number" ? hunk.newStart : 1;
    for (const raw of hunk.lines) {
      const line = str(raw);
      const sign = line[0];
      if (sign === "-") out.push({ sign: "-", text: line.slice(1), oldNo: oldNo++, newNo: null });
      else if (sign === "+") out.push({ sign: "+", text: line.slice(1), oldNo: null, newNo: newNo++ });
      else if (sign !== "\\") out.push({ sign: " ", text: line.slice(1), oldNo: oldNo++, newNo: newNo++ });
    }
  }
  return out;
}

/** The first changed line of the new text, for opening the file where the edit is. */
export function firstChangedLine(lines: readonly DiffLine[]): number | null {
  return lines.find((l) => l.sign === "+")?.newNo ?? lines.find((l) => l.sign === "-")?.oldNo ?? null;
}

export interface SideRow {
  left: DiffLine | null;
  right: DiffLine | null;
}

/** Rows for two columns: context on both sides, each removed run beside the added run after it. */
export function sideBySide(lines: readonly DiffLine[]): SideRow[] {
  const rows: SideRow[] = [];
  let i = 0;
  while (i < lines.length) {
    if (lines[i].sign === " ") {
      rows.push({ left: lines[i], right: lines[i] });
      i++;
      continue;
    }
    const removed: DiffLine[] = [];
    const added: DiffLine[] = [];
    while (i < lines.length && lines[i].sign === "-") removed.push(lines[i++]);
    while (i < lines.length && lines[i].sign === "+") added.push(lines[i++]);
    for (let k = 0; k < Math.max(removed.length, added.length); k++) rows.push({ left: removed[k] ?? null, right: added[k] ?? null });
  }
  return rows;
}
