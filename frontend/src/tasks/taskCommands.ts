import type { WorkbenchCommand } from "../commands/registry";
import { openFile } from "../documents/openFile";
import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { pick } from "../ui/dialogs";
import { notify } from "../ui/notify";
import type { PickItem } from "../ui/useUi";
import { firstRoot } from "../workspace/workspaceStore";
import { buildCommandLine } from "../services/tasks/commandLine";
import { runningRuns, type TaskRun } from "./runsStore";
import { allTasks, restartRun, revealRun, runTaskFromUi, terminateRun } from "./tasksService";
import { TASKS_TEMPLATE } from "./template";
import { withDefaultBuildTask } from "./defaultBuildTask";
import { isRecord, type Task } from "../services/tasks/task";
import { parseJsonc } from "../base/jsonc";
import { tasksJsonPath } from "./workspaceTasks";

// The Tasks commands of the palette and the Terminal menu.

export const NO_FOLDER_COMMAND_TEXT = "Open a folder to run its tasks.";
export const NO_RUNNING_TEXT = "There are no running tasks.";
const CONFIGURE_TASKS = "workbench.action.tasks.configureTaskRunner";

/** "<source>[ · running] · <detail, else the command line, else its dependencies, else its type>". */
export function taskDetail(task: Task, running: boolean): string {
  const ex = task.execution;
  const what = task.detail
    ?? (ex.kind === "shell" ? buildCommandLine("posix", ex.command, ex.args) : ex.kind === "process" ? [ex.command, ...ex.args].join(" ") : null)
    ?? (task.dependsOn.length > 0 ? `runs ${task.dependsOn.join(", ")}` : task.type);
  return `${task.source}${running ? " · running" : ""} · ${what}`;
}

function withFolder(run: (root: string) => unknown): () => unknown {
  return () => {
    const root = firstRoot();
    if (!root) {
      notify("info", NO_FOLDER_COMMAND_TEXT);
      return;
    }
    return run(root);
  };
}

async function offerConfigure(title: string, label: string, command: string): Promise<void> {
  const chosen = await pick([{ id: command, label, detail: "Create .vscode/tasks.json" }], title, { title });
  if (chosen) await configureTasks();
}

async function runTaskPicker(): Promise<void> {
  const { tasks } = await allTasks();
  const visible = tasks.filter((t) => !t.hide);
  if (visible.length === 0) return offerConfigure("No tasks to run found", "Configure Tasks…", CONFIGURE_TASKS);
  const running = new Set(runningRuns().map((r) => r.key));
  const items: PickItem[] = visible.map((t) => ({ id: t.key, label: t.label, detail: taskDetail(t, running.has(t.key)) }));
  const chosen = await pick(items, "Select the task to run", { title: "Run Task" });
  const task = chosen && visible.find((t) => t.key === chosen.id);
  if (task) await runTaskFromUi(task, tasks);
}

/** The group's default task (a workspace one first), else the only one, else the user's pick. */
async function runGroupTask(group: "build" | "test"): Promise<void> {
  const { tasks } = await allTasks();
  const inGroup = tasks.filter((t) => t.group?.kind === group);
  const defaults = inGroup.filter((t) => t.group?.isDefault);
  let task: Task | undefined = defaults.find((t) => t.source === "Workspace") ?? defaults[0] ?? (inGroup.length === 1 ? inGroup[0] : undefined);
  if (!task && inGroup.length === 0) {
    return offerConfigure(`No ${group} task to run found`, group === "build" ? "Configure Build Task…" : "Configure Tasks…", CONFIGURE_TASKS);
  }
  if (!task) {
    const chosen = await pick(inGroup.map((t) => ({ id: t.key, label: t.label, detail: taskDetail(t, false) })), `Select the ${group} task to run`);
    task = chosen ? inGroup.find((t) => t.key === chosen.id) : undefined;
  }
  if (task) await runTaskFromUi(task, tasks);
}

/** One running task directly, several by the user's pick; none is said so. */
async function chooseRun(placeholder: string): Promise<TaskRun | null> {
  const runs = runningRuns();
  if (runs.length === 0) {
    notify("info", NO_RUNNING_TEXT);
    return null;
  }
  if (runs.length === 1) return runs[0];
  const chosen = await pick(runs.map((r) => ({ id: r.id, label: r.label, detail: r.busy ? "busy" : undefined })), placeholder);
  return runs.find((r) => r.id === chosen?.id) ?? null;
}

export async function configureTasks(): Promise<void> {
  const root = firstRoot();
  if (!root) {
    notify("info", NO_FOLDER_COMMAND_TEXT);
    return;
  }
  const path = tasksJsonPath(root);
  try {
    await api.workspace.fsStat({ path });
  } catch (error) {
    if (!isErrorKind(error, "NotFound")) return void notify("error", `tasks.json could not be created: ${errorMessage(error)}`);
    try {
      await api.workspace.fsCreateDir({ path: path.slice(0, path.lastIndexOf("/")) }).catch((e) => {
        if (!isErrorKind(e, "AlreadyExists")) throw e;
      });
      await api.workspace.fsWriteText({ path, content: TASKS_TEMPLATE, encoding: "utf8", expectedMtimeMs: null });
    } catch (e) {
      return void notify("error", `tasks.json could not be created: ${errorMessage(e)}`);
    }
  }
  openFile(path);
}

async function configureDefaultBuildTask(root: string): Promise<void> {
  const { tasks } = await allTasks();
  const offered = tasks.filter((t) => !t.hide && t.execution.kind !== "custom");
  const chosen = await pick(offered.map((t) => ({ id: t.key, label: t.label, detail: taskDetail(t, false) })), "Select the task to be used as the default build task", { title: "Configure Default Build Task" });
  const task = chosen && offered.find((t) => t.key === chosen.id);
  if (!task) return;
  const path = tasksJsonPath(root);
  let doc: Record<string, unknown> = { version: "2.0.0", tasks: [] };
  let mtime: number | null = null;
  try {
    const file = await api.workspace.fsReadText({ path });
    mtime = file.mtimeMs;
    const parsed = parseJsonc(file.content);
    if (!isRecord(parsed)) throw new SyntaxError("it does not hold an object");
    doc = parsed;
  } catch (error) {
    if (!isErrorKind(error, "NotFound")) return void notify("error", `tasks.json is not valid JSON: ${errorMessage(error)}`);
  }
  try {
    if (mtime === null) await api.workspace.fsCreateDir({ path: path.slice(0, path.lastIndexOf("/")) }).catch((e) => {
      if (!isErrorKind(e, "AlreadyExists")) throw e;
    });
    const content = `${JSON.stringify(withDefaultBuildTask(doc, task), null, "\t")}\n`;
    await api.workspace.fsWriteText({ path, content, encoding: "utf8", expectedMtimeMs: mtime });
  } catch (error) {
    return void notify("error", `tasks.json could not be written: ${errorMessage(error)}`);
  }
  openFile(path);
}

export function taskCommands(): WorkbenchCommand[] {
  const tasks = (id: string, title: string, run: (root: string) => unknown): WorkbenchCommand => ({ id, title, category: "Tasks", run: withFolder(run) });
  return [
    tasks("workbench.action.tasks.runTask", "Run Task", runTaskPicker),
    tasks("workbench.action.tasks.build", "Run Build Task", () => runGroupTask("build")),
    tasks("workbench.action.tasks.test", "Run Test Task", () => runGroupTask("test")),
    tasks("workbench.action.tasks.showTasks", "Show Running Tasks", async () => {
      const run = await chooseRun("Select the task to show its output");
      if (run) revealRun(run);
    }),
    tasks("workbench.action.tasks.restartTask", "Restart Running Task", async () => {
      const run = await chooseRun("Select the task to restart");
      if (run) await restartRun(run.id, (await allTasks()).tasks);
    }),
    tasks("workbench.action.tasks.terminate", "Terminate Task", async () => {
      const run = await chooseRun("Select a task to terminate");
      if (run) await terminateRun(run.id);
    }),
    tasks(CONFIGURE_TASKS, "Configure Tasks", configureTasks),
    tasks("workbench.action.tasks.configureDefaultBuildTask", "Configure Default Build Task", configureDefaultBuildTask),
  ];
}
