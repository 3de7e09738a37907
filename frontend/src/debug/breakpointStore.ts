import { pathKey } from "../base/pathKeys";
import { getPref, setPref } from "../settings/prefs";
import { firstRoot, workspaceStore } from "../workspace/workspaceStore";
import { breakpointId, movedByEdits, savedFrom, toggleAt, type LineEdit, type SavedBreakpoints, type SourceBreakpoint } from "./breakpoints";
import { debugStore } from "./debugStore";

// The folder's breakpoints in the debug store: changed here, saved per folder 300 ms after the last
// change, and announced to whoever sends them to adapters.

export const SAVE_DELAY_MS = 300;

/** Which breakpoints to send again: some files', all of them, or the exception filters. */
export type ChangedFiles = readonly string[] | "all" | "exceptions";

const listeners = new Set<(changed: ChangedFiles) => void>();

export function onBreakpointsChanged(listener: (changed: ChangedFiles) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const stateKey = (root: string) => `debug.state:${pathKey(root)}`;

export function changeSaved(change: (saved: SavedBreakpoints) => SavedBreakpoints, changed: ChangedFiles = []): void {
  const before = debugStore.get().breakpoints;
  const after = change(before);
  if (after === before) return;
  debugStore.update({ breakpoints: after });
  for (const l of [...listeners]) l(changed);
}

const newId = () => breakpointId(Date.now());

export function toggleBreakpoint(path: string, line: number): void {
  changeSaved((s) => ({ ...s, source: toggleAt(s.source, path, line, newId) }), [path]);
}

export function addBreakpoint(path: string, line: number, options: Pick<SourceBreakpoint, "condition" | "logMessage" | "hitCondition"> = {}): void {
  changeSaved((s) => ({ ...s, source: [...s.source, { id: newId(), path, line, enabled: true, ...options }] }), [path]);
}

export function updateBreakpoint(id: string, patch: Partial<Omit<SourceBreakpoint, "id" | "path">>): void {
  const bp = debugStore.get().breakpoints.source.find((b) => b.id === id);
  if (!bp) return;
  changeSaved((s) => ({ ...s, source: s.source.map((b) => (b.id === id ? withoutEmpty({ ...b, ...patch }) : b)) }), [bp.path]);
}

/** An empty condition, hit count or log message is none. */
function withoutEmpty(b: SourceBreakpoint): SourceBreakpoint {
  const out = { ...b };
  for (const key of ["condition", "hitCondition", "logMessage"] as const) if (!out[key]) delete out[key];
  return out;
}

export function removeBreakpoint(id: string): void {
  const bp = debugStore.get().breakpoints.source.find((b) => b.id === id);
  if (bp) changeSaved((s) => ({ ...s, source: s.source.filter((b) => b.id !== id) }), [bp.path]);
  else changeSaved((s) => ({ ...s, functions: s.functions.filter((f) => f.id !== id) }), []);
}

export function removeAllBreakpoints(): void {
  const paths = [...new Set(debugStore.get().breakpoints.source.map((b) => b.path))];
  changeSaved((s) => (s.source.length === 0 && s.functions.length === 0 ? s : { ...s, source: [], functions: [] }), paths);
}

/** Breakpoints an extension adds: unknown ones only (functions by name, source ones by file and line), keeping their ids. */
export function addBreakpointsFromHost(list: readonly Record<string, unknown>[]): void {
  const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : undefined);
  const paths = new Set<string>();
  changeSaved((s) => {
    const taken = new Set([...s.source.map((b) => b.id), ...s.functions.map((f) => f.id)]);
    const idOf = (v: unknown) => {
      const id = typeof v === "string" && v !== "" && !taken.has(v) ? v : newId();
      taken.add(id);
      return id;
    };
    let source = s.source;
    let functions = s.functions;
    for (const b of list) {
      const options = { enabled: b.enabled !== false, condition: text(b.condition), hitCondition: text(b.hitCondition), logMessage: text(b.logMessage) };
      for (const key of ["condition", "hitCondition", "logMessage"] as const) if (options[key] === undefined) delete options[key];
      if (typeof b.functionName === "string") {
        if (functions.some((f) => f.name === b.functionName)) continue;
        const { logMessage: _logOnly, ...functionOptions } = options;
        functions = [...functions, { id: idOf(b.id), name: b.functionName, ...functionOptions }];
        continue;
      }
      const path = typeof b.uri === "string" && b.uri.startsWith("file://") ? decodeURIComponent(b.uri.slice("file://".length)) : null;
      const line = typeof b.line === "number" && b.line >= 1 ? Math.floor(b.line) : null;
      if (!path || line === null || source.some((x) => x.path === path && x.line === line)) continue;
      const column = typeof b.column === "number" && b.column > 1 ? Math.floor(b.column) : undefined;
      source = [...source, { id: idOf(b.id), path, line, ...(column ? { column } : {}), ...options }];
      paths.add(path);
    }
    return source === s.source && functions === s.functions ? s : { ...s, source, functions };
  }, [...paths]);
}

export function addFunctionBreakpoint(name: string): void {
  if (debugStore.get().breakpoints.functions.some((f) => f.name === name)) return;
  changeSaved((s) => ({ ...s, functions: [...s.functions, { id: newId(), name, enabled: true }] }), []);
}

export function setFunctionEnabled(id: string, enabled: boolean): void {
  changeSaved((s) => ({ ...s, functions: s.functions.map((f) => (f.id === id ? { ...f, enabled } : f)) }), []);
}

export function toggleBreakpointsActivated(): void {
  debugStore.update({ allDisabled: !debugStore.get().allDisabled });
  for (const l of [...listeners]) l("all");
}

/** Turns an exception filter of a debug type on or off; sessions of that type hear it. */
export function setExceptionFilter(type: string, filter: string, on: boolean): void {
  changeSaved((s) => ({ ...s, exceptions: { ...s.exceptions, [type]: { ...s.exceptions[type], [filter]: on } } }), "exceptions");
}

export function setSelectedConfiguration(name: string | null): void {
  changeSaved((s) => (s.selected === name ? s : { ...s, selected: name }));
}

export function setWatch(watch: string[]): void {
  changeSaved((s) => ({ ...s, watch }));
}

/** The edited file's breakpoints follow their lines. */
export function moveWithEdits(path: string, edits: readonly LineEdit[]): void {
  changeSaved((s) => {
    const moved = movedByEdits(s.source, path, edits);
    return moved ? { ...s, source: moved } : s;
  }, [path]);
}

/** Loads the first root's breakpoints when it changes and saves them after each change. */
export function startBreakpointStore(): () => void {
  let root: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let loaded = false;
  const load = () => {
    const next = firstRoot();
    if (next === root) return;
    root = next;
    loaded = false;
    debugStore.update({ breakpoints: savedFrom(null) });
    if (!next) return;
    void getPref<unknown>(stateKey(next)).then((v) => {
      if (root !== next) return;
      debugStore.update({ breakpoints: savedFrom(v) });
      loaded = true;
      for (const l of [...listeners]) l("all");
    }).catch(() => void (loaded = true));
  };
  let last = debugStore.get().breakpoints;
  const offStore = debugStore.subscribe(() => {
    const now = debugStore.get().breakpoints;
    if (now === last) return;
    last = now;
    if (!root || !loaded) return;
    const key = stateKey(root);
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => void setPref(key, now).catch(() => undefined), SAVE_DELAY_MS);
  });
  const offRoot = workspaceStore.subscribe(load);
  load();
  return () => {
    offStore();
    offRoot();
    if (timer !== null) clearTimeout(timer);
  };
}
