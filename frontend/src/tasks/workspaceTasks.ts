import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { definedNpmScripts, npmScriptTasks } from "./npmScripts";
import { parseTasksJson } from "../services/tasks/tasksJson";
import type { TaskList } from "../services/tasks/task";

// The tasks of the open folder: its .vscode/tasks.json, then the scripts of its package.json.

export function tasksJsonPath(root: string): string {
  return `${root.replace(/\/+$/, "")}/.vscode/tasks.json`;
}

export function packageJsonPath(root: string): string {
  return `${root.replace(/\/+$/, "")}/package.json`;
}

/** A file's text; a missing file is empty, any other failure is the caller's. */
async function optionalText(path: string): Promise<string | null> {
  try {
    return (await api.workspace.fsReadText({ path })).content;
  } catch (error) {
    if (isErrorKind(error, "NotFound")) return null;
    throw error;
  }
}

/** The text whose problems were last shown: the same file's problems are not repeated. */
let warnedText: string | null = null;

export async function workspaceTasks(root: string, warn: (message: string) => void): Promise<TaskList> {
  let list: TaskList = { tasks: [], inputs: [], problems: [] };
  let text: string | null = null;
  try {
    text = await optionalText(tasksJsonPath(root));
    if (text !== null) list = parseTasksJson(text);
  } catch (error) {
    list.problems.push(`tasks.json could not be read: ${errorMessage(error)}`);
  }
  if (list.problems.length > 0 && text !== warnedText) {
    warnedText = text;
    warn(`tasks.json: ${list.problems.join("; ")}`);
  }
  let pkg: unknown = null;
  try {
    const pkgText = await optionalText(packageJsonPath(root));
    if (pkgText !== null) pkg = JSON.parse(pkgText);
  } catch {
    // A package.json that cannot be read or parsed has no scripts to offer.
  }
  return { ...list, tasks: [...list.tasks, ...npmScriptTasks(pkg, "", definedNpmScripts(list.tasks))] };
}
