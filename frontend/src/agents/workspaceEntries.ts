import { baseName, isInside, pathKey } from "../base/pathKeys";

// The entries of the Workspaces view: the open roots first, then the recent folders, each with the
// sessions whose working folder lies inside it.

export const ELSEWHERE = "elsewhere";

export interface RecentFolder {
  path: string;
  name: string;
  pinned: boolean;
  lastOpenedMs: number;
}

export interface PlacedSession {
  id: number;
  kind: string;
  cwd: string | null;
}

export interface WorkspaceEntry<S> {
  /** The folder's path key, or ELSEWHERE for the sessions that belong to no folder listed. */
  key: string;
  path: string | null;
  name: string;
  current: boolean;
  pinned: boolean;
  lastOpenedMs: number;
  sessions: S[];
}

function compareEntries<S>(a: WorkspaceEntry<S>, b: WorkspaceEntry<S>): number {
  if (a.current !== b.current) return a.current ? -1 : 1;
  if (a.pinned !== b.pinned) return a.pinned ? -1 : 1;
  if (a.lastOpenedMs !== b.lastOpenedMs) return b.lastOpenedMs - a.lastOpenedMs;
  return a.name.localeCompare(b.name);
}

/** Agents before shells, then by id. */
function compareSessions(a: PlacedSession, b: PlacedSession): number {
  const agentA = a.kind === "agent" ? 0 : 1;
  const agentB = b.kind === "agent" ? 0 : 1;
  return agentA - agentB || a.id - b.id;
}

/**
 * Builds the entries: each open root is current and takes its name, pin and time from a recent
 * folder at the same path; the other recent folders follow. A session goes under the entry with the
 * longest path that holds its working folder; the rest go to a last "Elsewhere" entry (left out
 * when empty).
 */
export function workspaceEntries<S extends PlacedSession>(roots: readonly string[], recent: readonly RecentFolder[], sessions: readonly S[]): WorkspaceEntry<S>[] {
  const byKey = new Map<string, WorkspaceEntry<S>>();
  for (const root of roots) {
    const key = pathKey(root);
    if (byKey.has(key)) continue;
    const known = recent.find((r) => pathKey(r.path) === key);
    byKey.set(key, { key, path: root, name: known?.name ?? baseName(root), current: true, pinned: known?.pinned ?? false, lastOpenedMs: known?.lastOpenedMs ?? 0, sessions: [] });
  }
  for (const r of recent) {
    const key = pathKey(r.path);
    if (byKey.has(key)) continue;
    byKey.set(key, { key, path: r.path, name: r.name, current: false, pinned: r.pinned, lastOpenedMs: r.lastOpenedMs, sessions: [] });
  }
  const entries = [...byKey.values()].sort(compareEntries);
  const elsewhere: WorkspaceEntry<S> = { key: ELSEWHERE, path: null, name: "Elsewhere", current: false, pinned: false, lastOpenedMs: 0, sessions: [] };
  for (const session of sessions) {
    let best: WorkspaceEntry<S> | null = null;
    if (session.cwd) {
      for (const entry of entries) {
        if (entry.path !== null && isInside(session.cwd, entry.path) && (best === null || entry.key.length > best.key.length)) best = entry;
      }
    }
    (best ?? elsewhere).sessions.push(session);
  }
  for (const entry of entries) entry.sessions.sort(compareSessions);
  elsewhere.sessions.sort(compareSessions);
  return elsewhere.sessions.length > 0 ? [...entries, elsewhere] : entries;
}

const COLLAPSED_KEY = "zuvo.workspaces.collapsed";

export function loadCollapsed(): Set<string> {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(COLLAPSED_KEY) ?? "[]");
    return new Set(Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : []);
  } catch {
    return new Set();
  }
}

export function saveCollapsed(keys: ReadonlySet<string>): void {
  try {
    localStorage.setItem(COLLAPSED_KEY, JSON.stringify([...keys]));
  } catch {
    // Folding then lasts only for this page.
  }
}
