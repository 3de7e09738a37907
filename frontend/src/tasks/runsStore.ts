import { createStore, useStore } from "../store/store";
import type { PanelKind, Task } from "../services/tasks/task";

// Every running task and the newest ended ones, for the status item, the pickers and terminal reuse.

export const KEPT_ENDED_RUNS = 30;

export interface TaskRun {
  id: string;
  key: string;
  label: string;
  sessionId: number | null;
  /** When that session started: a pane attaches only to the session with both. */
  sessionStartedMs: number | null;
  ptyId: string | null;
  /** The panel pane that shows the run's terminal, once one is open. */
  paneId: string | null;
  startedMs: number;
  endedMs: number | null;
  exitCode: number | null;
  isBackground: boolean;
  panel: PanelKind;
  /** A background task between its begin and end lines. */
  busy: boolean;
  problems: number;
}

export const tasksStore = createStore<{ runs: TaskRun[] }>({ runs: [] });

export function useTasks<S>(select: (s: { runs: TaskRun[] }) => S): S {
  return useStore(tasksStore, select);
}

let lastRunNumber = 0;

export function nextRunId(): string {
  lastRunNumber += 1;
  return `task-${lastRunNumber}`;
}

/** The running ones, and of the ended ones only the newest few. */
function trimmed(runs: TaskRun[]): TaskRun[] {
  const ended = runs.filter((r) => r.endedMs !== null).sort((a, b) => (b.endedMs ?? 0) - (a.endedMs ?? 0)).slice(0, KEPT_ENDED_RUNS);
  const keep = new Set(ended);
  return runs.filter((r) => r.endedMs === null || keep.has(r));
}

export function addRun(run: TaskRun): void {
  tasksStore.set({ runs: trimmed([...tasksStore.get().runs, run]) });
}

export function updateRun(id: string, patch: Partial<TaskRun>): void {
  const runs = tasksStore.get().runs;
  if (!runs.some((r) => r.id === id)) return;
  tasksStore.set({ runs: trimmed(runs.map((r) => (r.id === id ? { ...r, ...patch } : r))) });
}

export function runningRuns(): TaskRun[] {
  return tasksStore.get().runs.filter((r) => r.endedMs === null);
}

export function liveRun(key: string): TaskRun | undefined {
  return runningRuns().find((r) => r.key === key);
}

export function findRun(id: string): TaskRun | undefined {
  return tasksStore.get().runs.find((r) => r.id === id);
}

/**
 * Ended runs whose terminals a new run of `task` takes the place of: "shared" replaces the ended
 * shared ones, "dedicated" the task's own, "new" none.
 */
export function replacedRuns(runs: readonly TaskRun[], task: Pick<Task, "key" | "presentation">): TaskRun[] {
  const { panel } = task.presentation;
  return runs.filter((run) => run.endedMs !== null && run.paneId !== null
    && ((panel === "shared" && run.panel === "shared") || (panel === "dedicated" && run.key === task.key)));
}
