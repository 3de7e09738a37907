// @vitest-environment node
import { describe, expect, it } from "vitest";
import { NO_FOLDER_TEXT, RESTRICTED_TEXT, TaskRunner, TaskStartError, type StartedTask, type TaskStarter } from "../../src/tasks/runner";
import { parseTasksJson } from "../../src/services/tasks/tasksJson";
import { CancelledError } from "../../src/services/tasks/variables";
import type { Task } from "../../src/services/tasks/task";

// A starter whose tasks end (or become ready) when the test says so, recording what happened when.
class FakeStarter implements TaskStarter {
  log: string[] = [];
  private readonly ends = new Map<string, (code: number | null) => void>();
  private readonly readies = new Map<string, () => void>();
  failWith = new Map<string, Error>();
  private n = 0;

  async start(task: Task): Promise<StartedTask> {
    const fault = this.failWith.get(task.label);
    if (fault) throw fault;
    this.log.push(`start ${task.label}`);
    let end!: (code: number | null) => void;
    let ready!: () => void;
    const ended = new Promise<number | null>((r) => (end = r));
    const readyP = new Promise<void>((r) => (ready = r));
    this.ends.set(task.label, (code) => {
      this.log.push(`end ${task.label}`);
      end(code);
    });
    this.readies.set(task.label, ready);
    return { runId: `task-${++this.n}`, ready: readyP, ended };
  }

  end(label: string, code = 0): void {
    this.ends.get(label)!(code);
  }

  ready(label: string): void {
    this.readies.get(label)!();
  }
}

const settle = () => new Promise((r) => setTimeout(r, 0));

function setup(tasks: unknown[], host: Partial<{ folder: string | null; trusted: boolean }> = {}) {
  const all = parseTasksJson(JSON.stringify({ version: "2.0.0", tasks })).tasks;
  const starter = new FakeStarter();
  const notes: string[] = [];
  const runner = new TaskRunner(starter, {
    folder: () => (host.folder === undefined ? "/ws" : host.folder),
    trusted: () => host.trusted ?? true,
    notify: (kind, message) => notes.push(`${kind}: ${message}`),
  });
  const run = (label: string, quiet = false) => runner.runTask(all.find((t) => t.label === label)!, all, { quiet });
  return { all, starter, notes, runner, run };
}

describe("running tasks", () => {
  it("runs dependencies in sequence, one after the other, and stops at the first failure", async () => {
    const { starter, run } = setup([
      { label: "a", command: "a" }, { label: "b", command: "b" }, { label: "c", command: "c" },
      { label: "all", command: "all", dependsOn: ["a", "b", "c"], dependsOrder: "sequence" },
    ]);
    const outcome = run("all");
    await settle();
    expect(starter.log).toEqual(["start a"]);
    starter.end("a");
    await settle();
    starter.end("b", 2);
    expect(await outcome).toEqual({ ok: false, error: '"all" did not run: the task "b" ended with exit code 2' });
    expect(starter.log).toEqual(["start a", "end a", "start b", "end b"]);
  });

  it("runs parallel dependencies together and a shared one once", async () => {
    const { starter, run } = setup([
      { label: "base", command: "x" }, { label: "left", command: "l", dependsOn: "base" }, { label: "right", command: "r", dependsOn: "base" },
      { label: "top", dependsOn: ["left", "right"] },
    ]);
    const outcome = run("top");
    await settle();
    expect(starter.log).toEqual(["start base"]);
    starter.end("base");
    await settle();
    expect(starter.log.slice(2).sort()).toEqual(["start left", "start right"]);
    starter.end("left");
    starter.end("right");
    expect(await outcome).toEqual({ ok: true });
  });

  it("does not start a running task again but waits for its end", async () => {
    const { starter, run } = setup([{ label: "compile", command: "cc" }, { label: "after", command: "x", dependsOn: "compile" }]);
    const first = run("compile");
    await settle();
    const second = run("after");
    await settle();
    expect(starter.log).toEqual(["start compile"]);
    starter.end("compile");
    expect(await first).toMatchObject({ ok: true, exitCode: 0 });
    await settle();
    expect(starter.log).toEqual(["start compile", "end compile", "start after"]);
    starter.end("after");
    expect((await second).ok).toBe(true);
  });

  it("starts a task anew once its running run has ended and been forgotten", async () => {
    const { starter, runner, run } = setup([{ label: "serve", command: "s" }]);
    const first = run("serve");
    await settle();
    const finished = runner.finished("workspace:serve");
    starter.end("serve", 137);
    await finished;
    const second = run("serve");
    await settle();
    expect(starter.log).toEqual(["start serve", "end serve", "start serve"]);
    expect((await first).exitCode).toBe(137);
    starter.end("serve");
    expect((await second).ok).toBe(true);
  });

  it("releases a background task's dependant once it is ready, while it keeps running", async () => {
    const { starter, run } = setup([{ label: "watch", command: "tsc -w", isBackground: true }, { label: "serve", command: "s", dependsOn: "watch" }]);
    const outcome = run("serve");
    await settle();
    expect(starter.log).toEqual(["start watch"]);
    starter.ready("watch");
    await settle();
    expect(starter.log).toEqual(["start watch", "start serve"]);
    starter.end("serve");
    expect((await outcome).ok).toBe(true);
  });

  it("fails a background task that ends before it is ready", async () => {
    const { starter, run } = setup([{ label: "watch", command: "w", isBackground: true }]);
    const outcome = run("watch");
    await settle();
    starter.end("watch", 1);
    expect(await outcome).toEqual({ ok: false, error: 'the task "watch" ended with exit code 1', exitCode: 1 });
  });

  it.each([
    ["no folder", { folder: null }, [{ label: "a", command: "a" }], "a", `error: ${NO_FOLDER_TEXT}`],
    ["no trust", { trusted: false }, [{ label: "a", command: "a" }], "a", `error: ${RESTRICTED_TEXT}`],
    ["a cycle", {}, [{ label: "a", command: "a", dependsOn: "b" }, { label: "b", command: "b", dependsOn: "a" }], "a",
      'error: The task "a" cannot run: the tasks depend on each other in a cycle (a → b → a).'],
    ["a missing dependency", {}, [{ label: "a", command: "a", dependsOn: "gone" }], "a",
      'error: The task "a" cannot run: "a" depends on "gone", and there is no such task.'],
  ])("refuses to start with %s and runs nothing", async (_name, host, tasks, label, note) => {
    const { starter, notes, run } = setup(tasks, host);
    const outcome = await run(label);
    expect(outcome.ok).toBe(false);
    expect(notes).toEqual([note]);
    expect(starter.log).toEqual([]);
  });

  it("words start failures, keeps cancelled inputs quiet and keeps refusals quiet when asked", async () => {
    const { starter, notes, run } = setup([{ label: "a", command: "a" }, { label: "b", command: "b" }, { label: "c", command: "c" }]);
    starter.failWith.set("a", new TaskStartError('the task "a" could not start: no such program'));
    starter.failWith.set("b", new Error("boom"));
    starter.failWith.set("c", new CancelledError());
    expect(await run("a")).toEqual({ ok: false, error: 'the task "a" could not start: no such program' });
    expect(await run("b")).toEqual({ ok: false, error: 'The task "b" could not run: boom' });
    expect(await run("c")).toEqual({ ok: false, error: "cancelled" });
    expect(await run("a", true)).toMatchObject({ ok: false });
    expect(notes).toEqual(['error: Task: the task "a" could not start: no such program.', 'error: Task: The task "b" could not run: boom.']);
  });
});
