import type { Mission, MissionMode, MissionState, MissionTask, TaskCounts, TaskState } from "../ipc/vantor";

// How missions and tasks read: state labels, colours, progress and the engines' names.

export const MISSION_LABELS: Record<MissionState, string> = {
  draft: "Draft", planning: "Planning", ready: "Waiting for approval", running: "Running", integrating: "Merging",
  verifying: "Verifying the merge", done: "Done", failed: "Failed", cancelled: "Cancelled",
};

export const TASK_LABELS: Record<TaskState, string> = {
  pending: "Waiting", ready: "Starting", running: "Working", verifying: "Verifying", done: "Done",
  blocked: "Blocked", failed: "Failed", cancelled: "Cancelled",
};

export type Tone = "success" | "error" | "warning" | "info" | "faint";

/** The colour of a mission's or a task's state. */
export function stateTone(state: MissionState | TaskState): Tone {
  switch (state) {
    case "done": return "success";
    case "failed": return "error";
    case "blocked": case "ready": return "warning";
    case "running": case "verifying": case "integrating": case "planning": return "info";
    default: return "faint";
  }
}

const ACTIVE: ReadonlySet<string> = new Set(["running", "verifying", "integrating", "planning", "ready"]);
const FINISHED: ReadonlySet<string> = new Set(["done", "failed", "cancelled"]);
const SETTLED: ReadonlySet<string> = new Set(["done", "failed", "blocked", "cancelled"]);
/** States in which the engine changes the mission on its own, so views are polled. */
const WORKING: ReadonlySet<string> = new Set(["planning", "running", "integrating", "verifying"]);

export const isActive = (state: string): boolean => ACTIVE.has(state);
export const isFinished = (state: string): boolean => FINISHED.has(state);
export const isSettled = (state: string): boolean => SETTLED.has(state);
export const isWorking = (state: string): boolean => WORKING.has(state);

export function engineName(id: string): string {
  return id === "claude" ? "Claude Code" : id === "codex" ? "Codex" : id;
}

export function progressText(mission: Pick<Mission, "state">, counts: TaskCounts): string {
  if (counts.total === 0) return mission.state === "planning" ? "planning" : "no tasks";
  return `${counts.done}/${counts.total} done${counts.stopped > 0 ? `, ${counts.stopped} stopped` : ""}`;
}

/** The counts of a view's tasks, as the list counts them. */
export function countTasks(tasks: readonly Pick<MissionTask, "state">[]): TaskCounts {
  const counts = { total: tasks.length, done: 0, busy: 0, stopped: 0 };
  for (const t of tasks) {
    if (t.state === "done") counts.done += 1;
    else if (t.state === "running" || t.state === "verifying") counts.busy += 1;
    else if (t.state === "blocked" || t.state === "failed" || t.state === "cancelled") counts.stopped += 1;
  }
  return counts;
}

export const MODE_TEXT: Record<MissionMode, string> = {
  editAuto: "edit files automatically", auto: "auto", manual: "ask before every change", plan: "plan",
};

export function modeText(mode: MissionMode | null): string {
  return mode ? MODE_TEXT[mode] : "the agent's default";
}

const pad = (n: number) => String(n).padStart(2, "0");

/** "42s", "3m 07s", "1h 05m". */
export function runningText(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m ${pad(s % 60)}s`;
  return `${Math.floor(s / 3600)}h ${pad(Math.floor((s % 3600) / 60))}m`;
}

export function clockText(atMs: number): string {
  const d = new Date(atMs);
  return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

/** Which tasks needed correction rounds, for the report: "Needed correction rounds: t2 (1), t4 (2)." */
export function correctionsText(tasks: readonly Pick<MissionTask, "key" | "rounds" | "position">[], verified: boolean): string | null {
  const corrected = tasks.filter((t) => t.rounds > 0).sort((a, b) => a.position - b.position);
  if (corrected.length === 0) return verified ? "No task needed a correction round." : null;
  return `Needed correction rounds: ${corrected.map((t) => `${t.key} (${t.rounds})`).join(", ")}.`;
}
