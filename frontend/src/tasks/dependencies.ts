import type { Task } from "../services/tasks/task";

// Checks a task's dependency tree before anything of it runs: a cycle or a missing label refuses
// the whole request with a reason that names the tasks involved.

export function taskByLabel(all: readonly Task[], label: string): Task | undefined {
  return all.find((t) => t.label === label);
}

/** Why the tree below `label` cannot run, or null when every label resolves and nothing loops. */
export function dependencyFault(all: readonly Task[], label: string): string | null {
  if (!taskByLabel(all, label)) return `there is no task "${label}"`;
  const path: string[] = [];
  const done = new Set<string>();
  const visit = (current: string): string | null => {
    const at = path.indexOf(current);
    if (at >= 0) return `the tasks depend on each other in a cycle (${[...path.slice(at), current].join(" → ")})`;
    if (done.has(current)) return null;
    const task = taskByLabel(all, current)!;
    path.push(current);
    for (const dep of task.dependsOn) {
      if (!taskByLabel(all, dep)) return `"${current}" depends on "${dep}", and there is no such task`;
      const fault = visit(dep);
      if (fault) return fault;
    }
    path.pop();
    done.add(current);
    return null;
  };
  return visit(label);
}

export function cannotRunText(label: string, reason: string): string {
  return `The task "${label}" cannot run: ${reason}.`;
}
