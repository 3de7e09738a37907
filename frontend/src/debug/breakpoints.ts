import { isRecord } from "../services/tasks/task";

// The breakpoints of a folder and the other debugging choices it remembers, as plain values.

export interface SourceBreakpoint {
  id: string;
  path: string;
  line: number;
  column?: number;
  enabled: boolean;
  condition?: string;
  hitCondition?: string;
  logMessage?: string;
}

export interface FunctionBreakpoint {
  id: string;
  name: string;
  enabled: boolean;
  condition?: string;
  hitCondition?: string;
}

/** What a folder keeps between runs. */
export interface SavedBreakpoints {
  source: SourceBreakpoint[];
  functions: FunctionBreakpoint[];
  /** Per debug type, exception filter id to on/off. */
  exceptions: Record<string, Record<string, boolean>>;
  watch: string[];
  selected: string | null;
}

export const EMPTY_SAVED: SavedBreakpoints = { source: [], functions: [], exceptions: {}, watch: [], selected: null };

export function breakpointId(nowMs: number, random: () => number = Math.random): string {
  let tail = "";
  for (let i = 0; i < 5; i++) tail += Math.floor(random() * 36).toString(36);
  return `bp-${nowMs.toString(36)}-${tail}`;
}

const text = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const optional = <K extends string>(key: K, v: unknown): Partial<Record<K, string>> => {
  const t = text(v);
  return t === undefined ? {} : ({ [key]: t } as Record<K, string>);
};

/** A saved value read back; whatever does not fit is dropped rather than trusted. */
export function savedFrom(v: unknown): SavedBreakpoints {
  if (!isRecord(v)) return EMPTY_SAVED;
  const source = (Array.isArray(v.source) ? v.source : []).flatMap((b): SourceBreakpoint[] =>
    isRecord(b) && typeof b.id === "string" && typeof b.path === "string" && Number.isInteger(b.line) && (b.line as number) >= 1
      ? [{
          id: b.id, path: b.path, line: b.line as number, enabled: b.enabled !== false,
          ...(Number.isInteger(b.column) && (b.column as number) > 1 ? { column: b.column as number } : {}),
          ...optional("condition", b.condition), ...optional("hitCondition", b.hitCondition), ...optional("logMessage", b.logMessage),
        }]
      : [],
  );
  const functions = (Array.isArray(v.functions) ? v.functions : []).flatMap((b): FunctionBreakpoint[] =>
    isRecord(b) && typeof b.id === "string" && typeof b.name === "string" && b.name !== ""
      ? [{ id: b.id, name: b.name, enabled: b.enabled !== false, ...optional("condition", b.condition), ...optional("hitCondition", b.hitCondition) }]
      : [],
  );
  const exceptions: Record<string, Record<string, boolean>> = {};
  if (isRecord(v.exceptions)) {
    for (const [type, filters] of Object.entries(v.exceptions)) {
      if (!isRecord(filters)) continue;
      exceptions[type] = Object.fromEntries(Object.entries(filters).filter(([, on]) => typeof on === "boolean")) as Record<string, boolean>;
    }
  }
  const watch = (Array.isArray(v.watch) ? v.watch : []).filter((w): w is string => typeof w === "string");
  return { source, functions, exceptions, watch, selected: text(v.selected) ?? null };
}

/** Adds a breakpoint on the line, or removes the one that is there. */
export function toggleAt(list: readonly SourceBreakpoint[], path: string, line: number, newId: () => string): SourceBreakpoint[] {
  const here = list.find((b) => b.path === path && b.line === line);
  return here ? list.filter((b) => b !== here) : [...list, { id: newId(), path, line, enabled: true }];
}

/** A text change as the editor reports it: the replaced range and the new text. */
export interface LineEdit {
  startLine: number;
  startColumn: number;
  endLine: number;
  endColumn: number;
  text: string;
}

const newlines = (s: string): number => {
  let n = 0;
  for (let i = s.indexOf("\n"); i >= 0; i = s.indexOf("\n", i + 1)) n++;
  return n;
};

/**
 * The line a breakpoint is on after an edit. Edits wholly above it (or ending at the very start
 * of its line) shift it by the lines they add or remove; an edit that swallows its line leaves it
 * where the rest of that line ends up; edits within or below its line leave it.
 */
export function lineAfterEdit(line: number, edit: LineEdit): number {
  const delta = newlines(edit.text) - (edit.endLine - edit.startLine);
  if (edit.endLine < line || (edit.endLine === line && edit.endColumn === 1 && (edit.startLine < line || edit.startColumn === 1))) return line + delta;
  if (edit.startLine < line && edit.endLine >= line) return edit.startLine + newlines(edit.text);
  return line;
}

/** The breakpoints of `path` after a batch of edits applied in order; null when none moved. */
export function movedByEdits(list: readonly SourceBreakpoint[], path: string, edits: readonly LineEdit[]): SourceBreakpoint[] | null {
  let moved = false;
  const next = list.map((b) => {
    if (b.path !== path) return b;
    const line = edits.reduce((l, e) => lineAfterEdit(l, e), b.line);
    if (line === b.line) return b;
    moved = true;
    return { ...b, line: Math.max(1, line) };
  });
  return moved ? next : null;
}
