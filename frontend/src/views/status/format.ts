// Texts of the status bar, kept apart from the view so they can be checked on their own.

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

export function notificationLine(at: number, message: string): string {
  return `${new Date(at).toLocaleTimeString()}  ${message}`;
}
