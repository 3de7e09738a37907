import { describe, expect, it } from "vitest";
import { hostTaskFrom, taskFromHost, type HostTask } from "../../src/tasks/hostTask";
import { npmScriptTasks } from "../../src/tasks/npmScripts";
import { parseTasksJson } from "../../src/services/tasks/tasksJson";

const workspace = (task: Record<string, unknown>) => parseTasksJson(JSON.stringify({ version: "2.0.0", tasks: [task] })).tasks[0];

describe("tasks for the extension host", () => {
  it.each([
    ["a one-line shell task", workspace({ label: "b", type: "shell", command: "make all", options: { cwd: "/x", env: { A: "1" } }, group: "build" }),
      { windowKey: "workspace:b", name: "b", source: "Workspace", definition: { type: "shell" }, execution: { kind: "shell", commandLine: "make all", options: { cwd: "/x", env: { A: "1" } } }, group: { id: "build", isDefault: false } }],
    ["a shell task with arguments and its shell", workspace({ label: "c", type: "shell", command: "gcc", args: ["-c", { value: "a b.c", quoting: "weak" }], options: { shell: { executable: "/bin/zsh", args: ["-lc"] } } }),
      { execution: { kind: "shell", command: "gcc", args: ["-c", { value: "a b.c", quoting: "weak" }], options: { executable: "/bin/zsh", shellArgs: ["-lc"] } } }],
    ["a process", workspace({ label: "p", type: "process", command: "/bin/ls", args: ["-l"], problemMatcher: ["$gcc", { pattern: { regexp: "x" } }] }),
      { execution: { kind: "process", process: "/bin/ls", args: ["-l"], options: {} }, problemMatchers: ["$gcc"] }],
    ["an npm script, named without its source", npmScriptTasks({ scripts: { lint: "eslint ." } }, "", new Set())[0],
      { windowKey: "npm::lint", name: "lint", source: "npm", definition: { type: "npm", script: "lint" }, detail: "eslint ." }],
  ])("%s", (_name, task, expected) => {
    expect(hostTaskFrom(task)).toMatchObject({ scope: "workspace", ...expected });
  });

  it("takes an extension's task back with its key, label and execution", () => {
    const dto: HostTask = {
      handle: "h1", name: "compile", source: "Maker", definition: { type: "make", target: "all" }, scope: "workspace",
      execution: { kind: "shell", command: "make", args: ["all"], options: { cwd: "/w", env: { X: "1" } } },
      group: { id: "build", isDefault: true }, isBackground: false, presentation: { reveal: "never", panel: "new", focus: false, clear: false, close: false },
      problemMatchers: ["$gcc"], extensionId: "acme.maker",
    };
    const task = taskFromHost(dto);
    expect(task).toMatchObject({
      key: "ext:acme.maker:make:compile", label: "Maker: compile", type: "make", handle: "h1",
      execution: { kind: "shell", command: "make", args: ["all"], shell: null }, options: { cwd: "/w", env: { X: "1" } },
      group: { kind: "build", isDefault: true }, presentation: { reveal: "never", panel: "new" }, problemMatchers: ["$gcc"],
    });
    expect(hostTaskFrom(task)).toMatchObject({ handle: "h1", name: "compile", source: "Maker", execution: dto.execution });
    expect(taskFromHost({ ...dto, source: "Workspace", extensionId: undefined, execution: { kind: "custom", ref: "r1" } })).toMatchObject({
      key: "ext:Workspace:make:compile", label: "compile", execution: { kind: "custom", ref: "r1" },
    });
  });
});
