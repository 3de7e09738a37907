// @vitest-environment node
import { describe, expect, it } from "vitest";
import { withDefaultBuildTask } from "../../src/tasks/defaultBuildTask";
import { npmScriptTasks } from "../../src/tasks/npmScripts";
import { taskDetail } from "../../src/tasks/taskCommands";
import { parseTasksJson } from "../../src/services/tasks/tasksJson";
import { TASKS_TEMPLATE } from "../../src/tasks/template";

const doc = {
  version: "2.0.0",
  tasks: [
    { label: "make", command: "make", group: { kind: "build", isDefault: true } },
    { label: "cc", command: "cc", group: "build" },
    { type: "npm", script: "compile", path: "web" },
    { label: "check", command: "x", group: { kind: "test", isDefault: true } },
  ],
};

describe("Configure Default Build Task", () => {
  it("makes the chosen task the default and others plain build tasks", () => {
    const cc = parseTasksJson(JSON.stringify(doc)).tasks.find((t) => t.label === "cc")!;
    expect(withDefaultBuildTask(doc, cc).tasks).toEqual([
      { label: "make", command: "make", group: "build" },
      { label: "cc", command: "cc", group: { kind: "build", isDefault: true } },
      { type: "npm", script: "compile", path: "web" },
      { label: "check", command: "x", group: { kind: "test", isDefault: true } },
    ]);
  });

  it("finds an npm task of the file by its label and adds one the file lacks", () => {
    const inFile = parseTasksJson(JSON.stringify(doc)).tasks.find((t) => t.label === "npm: compile - web")!;
    expect((withDefaultBuildTask(doc, inFile).tasks as unknown[])[2]).toEqual({ type: "npm", script: "compile", path: "web", group: { kind: "build", isDefault: true } });
    const [script] = npmScriptTasks({ scripts: { build: "tsc" } }, "", new Set());
    const added = withDefaultBuildTask({ version: "2.0.0" }, script).tasks as unknown[];
    expect(added).toEqual([{ type: "npm", script: "build", group: { kind: "build", isDefault: true }, problemMatcher: [], label: "npm: build", detail: "tsc" }]);
  });
});

describe("task rows of the pickers", () => {
  it.each([
    [{ label: "a", type: "shell", command: "gcc", args: ["-c", "a b.c"] }, false, "Workspace · gcc -c 'a b.c'"],
    [{ label: "a", command: "make", detail: "Builds it all" }, true, "Workspace · running · Builds it all"],
    [{ label: "a", type: "process", command: "/bin/ls", args: ["-l"] }, false, "Workspace · /bin/ls -l"],
    [{ label: "a", dependsOn: ["b", "c"] }, false, "Workspace · runs b, c"],
    [{ label: "a", type: "cmake" }, false, "Workspace · cmake"],
  ])("%j", (written, running, detail) => {
    const [task] = parseTasksJson(JSON.stringify({ version: "2.0.0", tasks: [written] })).tasks;
    expect(taskDetail(task, running)).toBe(detail);
  });
});

describe("the tasks.json template", () => {
  it("is tab-indented and holds the echo task", () => {
    expect(TASKS_TEMPLATE).toMatch(/^\{\n\t\/\/ .*tasks/);
    const { tasks, problems } = parseTasksJson(TASKS_TEMPLATE);
    expect(problems).toEqual([]);
    expect(tasks.map((t) => [t.label, t.type, t.execution])).toEqual([["echo", "shell", { kind: "shell", command: "echo Hello", args: [], shell: null }]]);
  });
});
