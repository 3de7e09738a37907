import { describe, expect, it } from "vitest";
import { parseTasksJson } from "../../../src/services/tasks/tasksJson";

const file = (tasks: unknown[], extra: Record<string, unknown> = {}) => JSON.stringify({ version: "2.0.0", ...extra, tasks });

describe("tasks.json", () => {
  it("reads tasks with comments, trailing commas and the linux part merged in", () => {
    const text = `{
      // build everything
      "version": "2.0.0",
      "options": { "env": { "TOP": "1", "N": 2 } },
      "presentation": { "reveal": "silent" },
      "problemMatcher": "$gcc",
      "linux": { "options": { "cwd": "/top-linux" } },
      "tasks": [
        {
          "label": "build",
          "type": "shell",
          "command": "make",
          "args": ["-j", { "value": "a b", "quoting": "escape" }],
          "group": { "kind": "build", "isDefault": true },
          "options": { "env": { "TASK": "x" } },
          "windows": { "command": "nmake" },
          "linux": { "command": "gmake", "options": { "shell": { "executable": "/bin/bash" } } },
          "presentation": { "panel": "dedicated" },
        },
        { "taskName": "old", "isShellCommand": true, "command": "echo old", "dependsOn": "build" },
        { "label": "all", "dependsOn": ["build", "old"], "dependsOrder": "sequence", "problemMatcher": [] },
      ],
    }`;
    const { tasks, problems } = parseTasksJson(text);
    expect(problems).toEqual([]);
    const [build, old, all] = tasks;
    expect(build).toMatchObject({
      key: "workspace:build", label: "build", source: "Workspace", type: "shell",
      execution: { kind: "shell", command: "gmake", args: ["-j", { value: "a b", quoting: "escape" }], shell: { executable: "/bin/bash" } },
      options: { cwd: "/top-linux", env: { TOP: "1", N: "2", TASK: "x" } },
      group: { kind: "build", isDefault: true },
      problemMatchers: ["$gcc"],
      presentation: { reveal: "silent", panel: "dedicated", focus: false, clear: false, close: false },
    });
    expect(Object.keys(build.definition)).not.toContain("windows");
    expect(Object.keys(build.definition)).not.toContain("linux");
    expect(old).toMatchObject({ label: "old", type: "shell", dependsOn: ["build"], execution: { kind: "shell", command: "echo old" } });
    expect(all).toMatchObject({ type: "process", dependsOn: ["build", "old"], dependsOrder: "sequence", execution: { kind: "none" }, problemMatchers: [] });
  });

  it("labels npm tasks by script and path and runs them through npm", () => {
    const { tasks, problems } = parseTasksJson(file([
      { type: "npm", script: "build", path: "web" },
      { type: "npm", script: "lint" },
      { type: "npm", label: "no script" },
    ]));
    expect(tasks.map((t) => [t.label, t.options.cwd])).toEqual([["npm: build - web", "${workspaceFolder}/web"], ["npm: lint", undefined]]);
    expect(tasks[0].execution).toEqual({ kind: "shell", command: "npm run build", args: [], shell: null });
    expect(problems).toEqual(['npm task "no script" names no script']);
  });

  it("reads inputs with their types, unknown types as prompts", () => {
    const { inputs } = parseTasksJson(file([], { inputs: [
      { id: "target", type: "pickString", description: "Target", options: ["debug", { label: "Release", value: "release" }], default: "debug" },
      { id: "name", type: "whatever", default: "x", password: true },
      { id: "cmd", type: "command", command: "some.command", args: { a: 1 } },
      { type: "promptString" },
    ] }));
    expect(inputs).toEqual([
      { id: "target", type: "pickString", description: "Target", default: "debug", password: false, options: [{ label: "debug", value: "debug" }, { label: "Release", value: "release" }] },
      { id: "name", type: "promptString", default: "x", password: true, options: [] },
      { id: "cmd", type: "command", command: "some.command", args: { a: 1 }, password: false, options: [] },
    ]);
  });

  it.each([
    ["not JSON", "{ tasks: [", [], /^tasks\.json is not valid JSON: .+/],
    ["not an object", "[1, 2]", [], "tasks.json must hold an object"],
    ["another version", JSON.stringify({ version: "0.1.0", tasks: [{ label: "a", command: "true" }] }), ["a"], 'tasks.json version 0.1.0 is not supported; use "2.0.0"'],
    ["no label", file([{ command: "true" }, { label: "b", command: "true" }]), ["b"], "task 1 has no label"],
    ["no command", file([{ label: "empty", type: "shell" }]), [], 'task "empty" has no command'],
    ["a repeated label", file([{ label: "a", command: "one" }, { label: "a", command: "two" }]), ["a"], 'two tasks are labelled "a"; the first is used'],
  ])("%s gives its problem and keeps the good tasks", (_name, text, labels, problem) => {
    const { tasks, problems } = parseTasksJson(text);
    expect(tasks.map((t) => t.label)).toEqual(labels);
    expect(problems).toHaveLength(1);
    if (typeof problem === "string") expect(problems[0]).toBe(problem);
    else expect(problems[0]).toMatch(problem);
  });

  it("keeps the first of two labels with its own command", () => {
    const { tasks } = parseTasksJson(file([{ label: "a", command: "one" }, { label: "a", command: "two" }]));
    expect(tasks[0].execution).toMatchObject({ command: "one" });
  });
});
