// Ordering and counting of agents for the Agent Activity view and the session lists.

export const STATUS_ORDER = ["needs-you", "waiting", "working", "draft", "ready", "idle", "exited"] as const;

export type SortableStatus = (typeof STATUS_ORDER)[number];

const rank = (status: string) => {
  const at = (STATUS_ORDER as readonly string[]).indexOf(status);
  return at < 0 ? STATUS_ORDER.length : at;
};

/** Who needs the user first, then who works, ...; within a status the most recent change first. */
export function sortAgents<T extends { status: string; since: number }>(records: readonly T[]): T[] {
  return [...records].sort((a, b) => rank(a.status) - rank(b.status) || b.since - a.since);
}

/** The summary line's three counts: needing the user counts waiting too; ready counts idle and draft. */
export function activityCounts(records: readonly { status: string }[]): { working: number; needYou: number; ready: number } {
  const counts = { working: 0, needYou: 0, ready: 0 };
  for (const r of records) {
    if (r.status === "working") counts.working++;
    else if (r.status === "needs-you" || r.status === "waiting") counts.needYou++;
    else if (r.status === "ready" || r.status === "idle" || r.status === "draft") counts.ready++;
  }
  return counts;
}

export const TIMELINE_ROWS = 120;

/** "hh:mm:ss" on a 24-hour clock, local time. */
export function clockTime(at: number): string {
  const d = new Date(at);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
}

export interface SessionGroup<S> {
  label: "Agents" | "Terminals";
  running: number;
  sessions: S[];
}

/** The sessions list's two groups, agents and terminals, each left out when it has no session. */
export function groupSessions<S extends { kind: string; running: boolean }>(sessions: readonly S[]): SessionGroup<S>[] {
  const groups: SessionGroup<S>[] = [
    { label: "Agents", running: 0, sessions: [] },
    { label: "Terminals", running: 0, sessions: [] },
  ];
  for (const s of sessions) {
    const group = groups[s.kind === "agent" ? 0 : 1];
    group.sessions.push(s);
    if (s.running) group.running++;
  }
  return groups.filter((g) => g.sessions.length > 0);
}

/** Resources rows: the busiest first, by processor load then memory. */
export function sortByLoad<T extends { cpuPercent: number | null; memBytes: number }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (b.cpuPercent ?? 0) - (a.cpuPercent ?? 0) || b.memBytes - a.memBytes);
}

/** A session row's tip: the command line (at most 300 characters) and, outside stream mode, the folder. */
export function sessionTip(session: { program: string; args: readonly string[]; cwd: string | null }, streamMode: boolean): string {
  let line = [session.program, ...session.args].join(" ");
  if (line.length > 300) line = `${line.slice(0, 299)}…`;
  return !streamMode && session.cwd ? `${line}\n${session.cwd}` : line;
}
