// @vitest-environment node
import { describe, expect, it } from "vitest";
import { definedNpmScripts, npmScriptTasks } from "../../src/tasks/npmScripts";
import { parseTasksJson } from "../../src/services/tasks/tasksJson";

describe("npm scripts as tasks", () => {
  const pkg = { scripts: { build: "tsc -p .", "build:web": "vite build", compile: "tsc", test: "vitest", "test:e2e": "node --test", tester: "x", "dev-Watch": "tsc -w", lint: "eslint .", broken: 3 } };

  it("groups scripts by name, marks watchers as background and keeps the script as detail", () => {
    const tasks = npmScriptTasks(pkg, "", new Set());
    const row = (label: string) => tasks.find((t) => t.label === label)!;
    expect(tasks.map((t) => t.label)).toEqual(["npm: build", "npm: build:web", "npm: compile", "npm: test", "npm: test:e2e", "npm: tester", "npm: dev-Watch", "npm: lint"]);
    const cases: [string, string | null, boolean][] = [
      ["npm: build", "build", false], ["npm: build:web", "build", false], ["npm: compile", "build", false],
      ["npm: test", "test", false], ["npm: test:e2e", "test", false], ["npm: tester", null, false],
      ["npm: dev-Watch", null, true], ["npm: lint", null, false],
    ];
    for (const [label, group, background] of cases) {
      expect(row(label).group?.kind ?? null, label).toBe(group);
      expect(row(label).isBackground, label).toBe(background);
    }
    expect(row("npm: lint")).toMatchObject({ key: "npm::lint", source: "npm", detail: "eslint .", execution: { kind: "shell", command: "npm run lint" } });
  });

  it("names the path and skips scripts tasks.json already defines", () => {
    const defined = definedNpmScripts(parseTasksJson(JSON.stringify({ version: "2.0.0", tasks: [{ type: "npm", script: "build", path: "web" }] })).tasks);
    const tasks = npmScriptTasks({ scripts: { build: "b", lint: "l" } }, "web", defined);
    expect(tasks.map((t) => [t.key, t.label, t.options.cwd])).toEqual([["npm:web:lint", "npm: lint - web", "${workspaceFolder}/web"]]);
    expect(npmScriptTasks({ scripts: { build: "b" } }, "", defined)).toHaveLength(1);
  });

  it("gives nothing for a package.json without scripts", () => {
    expect(npmScriptTasks(null, "", new Set())).toEqual([]);
    expect(npmScriptTasks({ scripts: ["a"] }, "", new Set())).toEqual([]);
  });
});
