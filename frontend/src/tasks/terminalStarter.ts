import { clearOwnerProblems, setOwnerProblems } from "../documents/problems";
import { dockApi, openPane, revealPane } from "../dock/dock";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { newSessionParams } from "../sessions/paneParams";
import { notify } from "../ui/notify";
import { buildCommandLine, defaultShellArgs, shellKindOf } from "../services/tasks/commandLine";
import { contributedMatchers } from "./contributedMatchers";
import { defaultShellProgram } from "../services/tasks/defaultShell";
import { matcherWarning, resolveMatcher, type ResolvedMatcher } from "./matchers";
import { CursorAnswer } from "../services/tasks/cursorAnswer";
import { LineSplitter } from "../base/outputLines";
import { ProblemScanner } from "./problemScanner";
import { RunProblems } from "./runProblems";
import { TaskStartError, type StartedTask, type TaskStarter } from "./runner";
import { addRun, findRun, nextRunId, replacedRuns, tasksStore, updateRun, type TaskRun } from "./runsStore";
import type { ShellWord, TaskInput, Task } from "../services/tasks/task";
import { resolveDeep, resolveVariables, type VariableCache, type VariableContext } from "../services/tasks/variables";
import { liveVariableContext } from "./variableContext";
import { notifyTaskHost, taskHost } from "./extensionTasks";
import { hostTaskFrom } from "./hostTask";
import { onPtyExit, onPtyOutput, openPty, ptyClosed } from "./ptyStore";

// Starts one task in a terminal of the bottom panel: its program and line resolved, its output fed
// to its matchers, its run recorded until the terminal ends.

const TASK_COLS = 160;
const TASK_ROWS = 30;

interface TerminalInfoLike {
  id: number;
  startedMs: number;
}

async function shellProgram(task: Task, ctx: VariableContext, cache: VariableCache): Promise<string> {
  const own = task.execution.kind === "shell" ? task.execution.shell?.executable : undefined;
  if (own) return resolveVariables(own, ctx, cache);
  return defaultShellProgram();
}

async function resolvedWord(word: ShellWord, ctx: VariableContext, cache: VariableCache): Promise<ShellWord> {
  return typeof word === "string" ? resolveVariables(word, ctx, cache) : { ...word, value: await resolveVariables(word.value, ctx, cache) };
}

/** The program and its arguments the terminal runs for the task. */
async function programOf(task: Task, ctx: VariableContext, cache: VariableCache): Promise<{ program: string; args: string[] }> {
  const ex = task.execution;
  if (ex.kind === "process") {
    return { program: await resolveVariables(ex.command, ctx, cache), args: await resolveDeep(ex.args, ctx, cache) };
  }
  if (ex.kind !== "shell") throw new TaskStartError(`the task "${task.label}" has nothing to run`);
  const program = await shellProgram(task, ctx, cache);
  const kind = shellKindOf(program);
  const command = await resolvedWord(ex.command, ctx, cache);
  const args: ShellWord[] = [];
  for (const a of ex.args) args.push(await resolvedWord(a, ctx, cache));
  const shellArgs = ex.shell?.args ?? defaultShellArgs(kind);
  return { program, args: [...shellArgs, buildCommandLine(kind, command, args)] };
}

async function matchersOf(task: Task, ctx: VariableContext, cache: VariableCache): Promise<ResolvedMatcher[]> {
  const out: ResolvedMatcher[] = [];
  for (const ref of task.problemMatchers) {
    const r = resolveMatcher(ref, contributedMatchers());
    if ("fault" in r) {
      notify("warning", matcherWarning(task.label, r.fault));
      continue;
    }
    const base = await resolveVariables(r.matcher.fileLocation.base, ctx, cache);
    out.push({ ...r.matcher, fileLocation: { ...r.matcher.fileLocation, base } });
  }
  return out;
}

function closePane(paneId: string | null): void {
  if (paneId) dockApi()?.getPanel(paneId)?.api.close();
}

function reuseTerminals(task: Task): void {
  for (const run of replacedRuns(tasksStore.get().runs, task)) {
    closePane(run.paneId);
    updateRun(run.id, { paneId: null });
  }
}

/**
 * Shows the run's terminal in the panel, opening a pane for it when none shows it. Without `focus`
 * the pane that was active gets the keyboard back (a terminal takes it when activated).
 */
export function revealRun(run: TaskRun, focus = true): void {
  const before = dockApi()?.activePanel ?? null;
  let paneId = run.paneId && dockApi()?.getPanel(run.paneId) ? run.paneId : null;
  if (!paneId && run.ptyId !== null) {
    const pane = openPane("pty", { ptyId: run.ptyId }, `Task - ${run.label}`, "panel", { inactive: !focus });
    if (pane) updateRun(run.id, { paneId: pane.id });
    paneId = pane?.id ?? null;
  }
  if (!paneId && run.sessionId !== null) {
    const params = newSessionParams({ kind: "shell", sessionId: run.sessionId, sessionStartedMs: run.sessionStartedMs, launch: false, title: `Task - ${run.label}` });
    const pane = openPane("session", params as unknown as Record<string, unknown>, `Task - ${run.label}`, "panel", { inactive: !focus });
    if (pane) updateRun(run.id, { paneId: pane.id });
    paneId = pane?.id ?? null;
  }
  if (!paneId) return;
  revealPane(paneId);
  if (!focus && before && before.id !== paneId) before.api.setActive();
}

export function createTerminalStarter(inputs: () => readonly TaskInput[]): TaskStarter {
  return {
    async start(task, cache) {
      const ctx = liveVariableContext(inputs());
      const matchers = await matchersOf(task, ctx, cache);
      if (task.execution.kind === "custom") return startCustom(task, task.execution.ref, matchers);
      const cwd = await resolveVariables(task.options.cwd ?? "${workspaceFolder}", ctx, cache);
      const env = await resolveDeep(task.options.env, ctx, cache);
      const { program, args } = await programOf(task, ctx, cache);
      reuseTerminals(task);

      const runId = nextRunId();
      const { problems, lines, background, ready, markReady, end } = scanOutput(runId, task, matchers);
      let markEnded!: (code: number | null) => void;
      const ended = new Promise<number | null>((r) => (markEnded = r));
      let sessionId: number | null = null;
      const cursor = new CursorAnswer();
      let exitBeforeId: number | null | undefined;

      const finish = (code: number | null) => {
        end();
        updateRun(runId, { endedMs: Date.now(), exitCode: code, busy: false });
        notifyTaskHost("tasks.ended", runId, code);
        markEnded(code);
        const run = findRun(runId);
        if (task.presentation.close) closePane(run?.paneId ?? null);
        else if (task.presentation.reveal === "silent" && code !== 0 && run) revealRun(run, task.presentation.focus);
      };
      const onEvent = (raw: unknown) => {
        const event = raw as { event: string; data?: string; code?: number | null };
        if ((event.event === "data" || event.event === "replay") && event.data) {
          cursor.see(event.data);
          lines.push(event.data);
        } else if (event.event === "exit") {
          if (sessionId === null) exitBeforeId = event.code ?? null;
          else finish(event.code ?? null);
        }
      };

      let info: TerminalInfoLike;
      try {
        info = (await api.terminals.terminalSpawn(
          { shell: program, args, cwd, cols: TASK_COLS, rows: TASK_ROWS, env: Object.keys(env).length > 0 ? env : null, title: `Task - ${task.label}`, observe: true },
          onEvent,
        )) as TerminalInfoLike;
      } catch (error) {
        problems.dispose();
        throw new TaskStartError(`the task "${task.label}" could not start: ${errorMessage(error)}`);
      }
      sessionId = info.id;
      cursor.started(info.id);
      addRun({
        id: runId, key: task.key, label: task.label, sessionId: info.id, sessionStartedMs: info.startedMs, ptyId: null, paneId: null, startedMs: Date.now(), endedMs: null,
        exitCode: null, isBackground: task.isBackground, panel: task.presentation.panel, busy: background?.activeBegin === true, problems: 0,
      });
      notifyTaskHost("tasks.started", runId, hostTaskFrom(task), (info as { pid?: number }).pid ?? null);
      if (task.presentation.reveal === "always") revealRun(findRun(runId)!, task.presentation.focus);
      if (!background || background.ends === null) markReady();
      if (exitBeforeId !== undefined) finish(exitBeforeId);
      return { runId, ready, ended } satisfies StartedTask;
    },
  };
}

/**
 * The run's output lines scanned by its matchers into the problems of owner "task:<key>"; `ready`
 * settles at a background matcher's first end, or at once without one.
 */
function scanOutput(runId: string, task: Task, matchers: ResolvedMatcher[]) {
  const owner = `task:${task.key}`;
  clearOwnerProblems(owner);
  const problems = new RunProblems(owner, { set: setOwnerProblems }, (n) => updateRun(runId, { problems: n }));
  const background = matchers.find((m) => m.background !== null)?.background ?? null;
  let markReady!: () => void;
  const ready = new Promise<void>((r) => (markReady = r));
  const scanner = new ProblemScanner(matchers, {
    problem: (p) => problems.add(p),
    began: () => {
      problems.clear();
      updateRun(runId, { busy: true });
    },
    ended: () => {
      problems.flush();
      updateRun(runId, { busy: false });
      markReady();
    },
  });
  const lines = new LineSplitter((line) => scanner.feed(line));
  const end = () => {
    lines.end();
    problems.flush();
    problems.dispose();
    markReady();
  };
  return { problems, lines, background, ready, markReady, end };
}

/** An extension's custom execution: the host starts it in a pseudoterminal, whose end ends the run. */
async function startCustom(task: Task, ref: string, matchers: ResolvedMatcher[]): Promise<StartedTask> {
  const host = taskHost();
  if (!host) throw new TaskStartError("the extension host is not running");
  reuseTerminals(task);
  const runId = nextRunId();
  addRun({
    id: runId, key: task.key, label: task.label, sessionId: null, sessionStartedMs: 0, ptyId: null, paneId: null, startedMs: Date.now(), endedMs: null,
    exitCode: null, isBackground: task.isBackground, panel: task.presentation.panel, busy: false, problems: 0,
  });
  let ptyId: string;
  try {
    host.notify("tasks.started", runId, hostTaskFrom(task), null);
    ptyId = String(await host.call("tasks.startCustom", runId, ref, task.definition));
  } catch (error) {
    updateRun(runId, { endedMs: Date.now(), exitCode: null });
    host.notify("tasks.ended", runId, null);
    throw new TaskStartError(`the extension's task could not start: ${errorMessage(error)}`);
  }
  openPty(ptyId, `Task - ${task.label}`);
  updateRun(runId, { ptyId });
  const { lines, background, ready, markReady, end } = scanOutput(runId, task, matchers);
  if (background?.activeBegin) updateRun(runId, { busy: true });
  if (!background || background.ends === null) markReady();
  onPtyOutput(ptyId, (data) => lines.push(data));
  const ended = new Promise<number | null>((resolve) =>
    onPtyExit(ptyId, (code) => {
      end();
      updateRun(runId, { endedMs: Date.now(), exitCode: code, busy: false });
      host.notify("tasks.ended", runId, code);
      resolve(code);
    }),
  );
  if (task.presentation.reveal === "always") revealRun(findRun(runId)!, task.presentation.focus);
  return { runId, ready, ended };
}

/** Ends a run's terminal; the run ends when its exit arrives. */
export async function terminateRun(runId: string): Promise<void> {
  const run = findRun(runId);
  if (!run || run.endedMs !== null) return;
  if (run.ptyId !== null) return ptyClosed(run.ptyId);
  if (run.sessionId === null) return;
  await api.terminals.terminalKill({ id: run.sessionId });
}
