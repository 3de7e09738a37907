// @vitest-environment node
import { beforeEach, describe, expect, it } from "vitest";
import { providedTasks, resolveWithHost, setContributedTaskTypes, setTaskHost } from "../../src/tasks/extensionTasks";
import type { HostChannel } from "../../src/services/tasks/hostChannel";
import { PTY_BUFFER_LIMIT, PTY_ENDED_TEXT, attachPty, openPty, ptyClosed, ptyExit, ptyInput, ptyStore, ptyWrite, setPtyHost } from "../../src/tasks/ptyStore";
import { splitShellArgs } from "../../src/tasks/extensionTerminals";
import type { Task } from "../../src/services/tasks/task";

// Extensions' tasks through a host that the test plays, and the pseudoterminals' buffers.

function fakeHost(answers: Record<string, (...args: any[]) => unknown>) {
  const calls: [string, unknown[]][] = [];
  const notes: [string, unknown[]][] = [];
  const host: HostChannel = {
    call: async <T,>(method: string, ...args: unknown[]) => {
      calls.push([method, args]);
      return (await answers[method]?.(...args)) as T;
    },
    notify: (method, ...args) => void notes.push([method, args]),
    on: () => undefined,
  };
  return { host, calls, notes };
}

const shellTask = (over: Partial<Task> = {}): Task => ({
  key: "ext:acme.probe:probe:late", label: "probe: late", source: "probe", type: "probe", definition: { type: "probe" }, execution: { kind: "none" },
  options: { env: {} }, group: null, dependsOn: [], dependsOrder: "parallel", problemMatchers: [], isBackground: false,
  presentation: { reveal: "always", panel: "shared", focus: false, clear: false, close: false }, hide: false, ...over,
});

describe("extensions' tasks", () => {
  beforeEach(() => {
    setTaskHost(null);
    setContributedTaskTypes(() => [{ type: "probe", extensionId: "acme.probe" }]);
  });

  it("activates the run-task and task-type events, then lists the provided tasks with their keys and labels", async () => {
    const { host, calls } = fakeHost({ "tasks.provide": () => [{ handle: "h-1", name: "say", source: "probe", definition: { type: "probe" }, scope: "workspace", execution: { kind: "shell", commandLine: "echo hi", options: {} }, isBackground: false, presentation: {}, problemMatchers: [], extensionId: "acme.probe" }] });
    setTaskHost(host);
    const warnings: string[] = [];
    const tasks = await providedTasks(undefined, (w) => warnings.push(w));
    expect(calls.map(([m, a]) => `${m} ${JSON.stringify(a)}`)).toEqual(['activate ["onCommand:workbench.action.tasks.runTask"]', 'activate ["onTaskType:probe"]', "tasks.provide [{}]"]);
    expect(tasks.map((t) => [t.key, t.label, t.handle])).toEqual([["ext:acme.probe:probe:say", "probe: say", "h-1"]]);
    expect(warnings).toEqual([]);
  });

  it("gives none, with the reason, when the host fails, never answers, or is not running", async () => {
    const cases: [string, HostChannel | null, string[]][] = [
      ["fails", fakeHost({ "tasks.provide": () => Promise.reject(new Error("provider threw")) }).host, ["Extensions' tasks could not be listed: provider threw"]],
      ["hangs", fakeHost({ "tasks.provide": () => new Promise(() => undefined) }).host, ["Extensions' tasks could not be listed: timed out"]],
      ["no host", null, []],
    ];
    for (const [label, host, expected] of cases) {
      setTaskHost(host);
      const warnings: string[] = [];
      expect(await providedTasks(undefined, (w) => warnings.push(w), 50), label).toEqual([]);
      expect(warnings, label).toEqual(expected);
    }
  });

  it("resolves a task without execution through its extension, else says who did not", async () => {
    setTaskHost(fakeHost({ "tasks.resolve": (dto: { definition: { flavour?: string } }) => (dto.definition.flavour === "late" ? { name: "late", source: "probe", definition: { type: "probe" }, execution: { kind: "shell", commandLine: "echo late", options: {} }, problemMatchers: [] } : null) }).host);
    const resolved = await resolveWithHost(shellTask({ definition: { type: "probe", flavour: "late" } }));
    expect(typeof resolved === "object" && [resolved.key, resolved.label, resolved.execution]).toEqual(["ext:acme.probe:probe:late", "probe: late", { kind: "shell", command: "echo late", args: [], shell: null }]);
    expect(await resolveWithHost(shellTask())).toBe('acme.probe did not resolve the task "probe: late" of type "probe"');
    expect(await resolveWithHost(shellTask({ type: "other" }))).toBe('no installed extension provides tasks of type "other"');
    setTaskHost(null);
    expect(await resolveWithHost(shellTask())).toBe('no installed extension provides tasks of type "probe"');
  });
});

describe("pseudoterminals", () => {
  it("keeps the last 200,000 characters until a pane attaches, answers one cursor query, then writes live and ends with its text", () => {
    const { host, notes } = fakeHost({});
    setPtyHost(host);
    openPty("t-1", "Task - probe");
    ptyWrite("t-1", "\x1b[6n");
    ptyWrite("t-1", "x".repeat(600_000));
    ptyWrite("t-1", "end\x1b[6n");
    expect(ptyStore.get().buffers["t-1"].length).toBe(PTY_BUFFER_LIMIT);
    expect(ptyStore.get().buffers["t-1"].endsWith("end\x1b[6n")).toBe(true);
    const written: string[] = [];
    attachPty("t-1", { write: (d) => written.push(d) }, 80, 24);
    expect(written[0].length).toBe(PTY_BUFFER_LIMIT);
    ptyWrite("t-1", "live");
    ptyInput("t-1", "typed");
    ptyExit("t-1", 4);
    ptyInput("t-1", "after the end");
    expect(written.slice(1)).toEqual(["live", `\r\n${PTY_ENDED_TEXT}\r\n`]);
    expect(notes).toEqual([
      ["terminal.ptyInput", ["t-1", "\x1b[1;1R"]],
      ["terminal.ptyOpen", ["t-1", 80, 24]],
      ["terminal.ptyInput", ["t-1", "typed"]],
      ["terminal.closed", ["t-1", 4]],
    ]);
    ptyClosed("t-1");
    ptyClosed("t-1");
    expect(ptyStore.get().names).toEqual({});
    expect(notes.length).toBe(4);
  });

  it("closing a live pseudoterminal's pane tells the extension once", () => {
    const { host, notes } = fakeHost({});
    setPtyHost(host);
    openPty("t-2", "x");
    ptyClosed("t-2");
    ptyClosed("t-2");
    expect(notes).toEqual([["terminal.ptyClose", ["t-2"]], ["terminal.closed", ["t-2", null]]]);
  });

  it("splits shell arguments given as one string at spaces outside double quotes", () => {
    const cases: [string[] | string | undefined, string[]][] = [
      [undefined, []],
      [["-l", "a b"], ["-l", "a b"]],
      ['-c "echo hi" -x', ["-c", "echo hi", "-x"]],
      ["  -i  ", ["-i"]],
    ];
    for (const [input, expected] of cases) expect(splitShellArgs(input)).toEqual(expected);
  });
});
