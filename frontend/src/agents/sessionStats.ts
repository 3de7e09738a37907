import { formatBytes } from "../base/format";

// Per-session figures of the statistics answer.

export interface SessionLoad {
  id: number;
  cpuPercent: number | null;
  memBytes: number;
  processes: number;
}

export interface MachineStats {
  cpuPercent: number | null;
  memUsedBytes: number;
  memTotalBytes: number;
  appMemBytes: number;
  sessions: SessionLoad[];
}

export function asStats(value: unknown): MachineStats | null {
  const s = value as Partial<MachineStats> | null;
  return s && typeof s === "object" && Array.isArray(s.sessions) ? (s as MachineStats) : null;
}

export function sessionLoad(stats: unknown, id: number): SessionLoad | null {
  return asStats(stats)?.sessions.find((l) => l.id === id) ?? null;
}

export function loadText(load: SessionLoad): string {
  return `${Math.round(load.cpuPercent ?? 0)}% · ${formatBytes(load.memBytes)}`;
}
