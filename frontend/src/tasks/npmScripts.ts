import { DEFAULT_PRESENTATION, isRecord, type TaskGroup, type Task } from "../services/tasks/task";
import { npmLabel } from "../services/tasks/tasksJson";

// The scripts of a package.json as tasks run by `npm run`, grouped by their names.

function groupOfScript(name: string): TaskGroup | null {
  if (name === "build" || name.startsWith("build:") || name === "compile") return { kind: "build", isDefault: false };
  if (name === "test" || name.startsWith("test:")) return { kind: "test", isDefault: false };
  return null;
}

/**
 * One task per string script; `defined` holds "<path>\n<script>" of the npm tasks that tasks.json
 * already defines, which are skipped. A package.json that is not an object gives none.
 */
export function npmScriptTasks(packageJson: unknown, path: string, defined: ReadonlySet<string>): Task[] {
  if (!isRecord(packageJson) || !isRecord(packageJson.scripts)) return [];
  const tasks: Task[] = [];
  for (const [script, text] of Object.entries(packageJson.scripts)) {
    if (typeof text !== "string" || defined.has(`${path}\n${script}`)) continue;
    tasks.push({
      key: `npm:${path}:${script}`,
      label: npmLabel(script, path),
      source: "npm",
      type: "npm",
      definition: { type: "npm", script, ...(path ? { path } : {}) },
      execution: { kind: "shell", command: `npm run ${script}`, args: [], shell: null },
      options: { ...(path ? { cwd: `\${workspaceFolder}/${path}` } : {}), env: {} },
      group: groupOfScript(script),
      dependsOn: [],
      dependsOrder: "parallel",
      problemMatchers: [],
      isBackground: /watch/i.test(script),
      presentation: { ...DEFAULT_PRESENTATION },
      detail: text,
      hide: false,
    });
  }
  return tasks;
}

/** The "<path>\n<script>" keys of the npm tasks of a task list. */
export function definedNpmScripts(tasks: readonly Task[]): Set<string> {
  const keys = new Set<string>();
  for (const t of tasks) {
    if (t.type !== "npm" || typeof t.definition.script !== "string") continue;
    keys.add(`${typeof t.definition.path === "string" ? t.definition.path : ""}\n${t.definition.script}`);
  }
  return keys;
}
