// Short texts of counts, sizes and times, kept apart from the views so they can be checked on their own.

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

export function formatBytes(bytes: number): string {
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GB`;
  if (bytes >= MIB) return `${Math.round(bytes / MIB)} MB`;
  return `${Math.round(bytes / 1024)} KB`;
}

export function machineLoadText(stats: { cpuPercent?: number | null; memUsedBytes?: number; appMemBytes?: number } | null): string | null {
  if (!stats) return null;
  const cpu = typeof stats.cpuPercent === "number" ? Math.round(stats.cpuPercent) : 0;
  return `CPU ${cpu}% · RAM ${formatBytes(stats.memUsedBytes ?? 0)} · ZUVO ${formatBytes(stats.appMemBytes ?? 0)}`;
}

export function plural(n: number, one: string, many = `${one}s`): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** "just now", "{n} min ago", "{n} h ago", else the local date. */
export function whenText(ms: number, now: number): string {
  const minutes = Math.floor((now - ms) / 60000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours} h ago`;
  return new Date(ms).toLocaleDateString();
}

export function notificationLine(at: number, message: string): string {
  return `${new Date(at).toLocaleTimeString()}  ${message}`;
}

export function problemsLabel(errors: number, warnings: number): string {
  return `Problems: ${plural(errors, "error")}, ${plural(warnings, "warning")}`;
}

export function sessionsLabel(agents: number, terminals: number): string {
  return `Sessions: ${plural(agents, "agent")}, ${plural(terminals, "terminal")} running`;
}

/** "Ln 3, Col 7", with " (12 selected)" while characters are selected. */
export function cursorText(line: number, column: number, selected: number): string {
  return `Ln ${line}, Col ${column}${selected > 0 ? ` (${selected} selected)` : ""}`;
}

/** A running time at the precision a glance needs: seconds, then minutes, then hours and minutes. */
export function formatAge(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  if (total < 60) return `${total}s`;
  if (total < 3600) return `${Math.floor(total / 60)}m`;
  return `${Math.floor(total / 3600)}h ${Math.floor((total % 3600) / 60)}m`;
}

/** When `formatAge(now - startedMs)` next reads differently: the next whole second under a minute, else the next whole minute. */
export function nextAgeChange(startedMs: number, now: number): number {
  const age = Math.max(0, now - startedMs);
  const unit = age < 60_000 ? 1000 : 60_000;
  return startedMs + (Math.floor(age / unit) + 1) * unit;
}
