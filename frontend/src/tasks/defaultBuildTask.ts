import { isRecord, type Task } from "../services/tasks/task";
import { npmLabel } from "../services/tasks/tasksJson";

// Configure Default Build Task's change to tasks.json: the chosen task becomes the default of the
// "build" group and every other build-group object falls back to plain "build".

function labelOf(t: Record<string, unknown>): string | undefined {
  if (typeof t.label === "string") return t.label;
  if (t.type === "npm" && typeof t.script === "string") return npmLabel(t.script, typeof t.path === "string" ? t.path : "");
  return typeof t.taskName === "string" ? t.taskName : undefined;
}

const DEFAULT_BUILD = { kind: "build", isDefault: true };

/** The tasks.json object with `chosen` as the default build task; an npm task not in it is added. */
export function withDefaultBuildTask(doc: Record<string, unknown>, chosen: Task): Record<string, unknown> {
  const tasks = (Array.isArray(doc.tasks) ? doc.tasks : []).map((t) => {
    if (!isRecord(t)) return t;
    const isChosen = labelOf(t) === chosen.label;
    if (isChosen) return { ...t, group: DEFAULT_BUILD };
    if (isRecord(t.group) && t.group.kind === "build") return { ...t, group: "build" };
    return t;
  });
  const present = tasks.some((t) => isRecord(t) && labelOf(t) === chosen.label);
  if (!present && chosen.type === "npm" && typeof chosen.definition.script === "string") {
    const path = typeof chosen.definition.path === "string" ? chosen.definition.path : "";
    tasks.push({
      type: "npm",
      script: chosen.definition.script,
      ...(path ? { path } : {}),
      group: DEFAULT_BUILD,
      problemMatcher: [],
      label: chosen.label,
      ...(chosen.detail !== undefined ? { detail: chosen.detail } : {}),
    });
  }
  return { ...doc, tasks };
}
