// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

// The folder's files as the back end would answer them: a missing one is a NotFound error.
const files = new Map<string, string>();
vi.mock("../../src/ipc/api", () => ({
  api: {
    workspace: {
      fsReadText: async ({ path }: { path: string }) => {
        const content = files.get(path);
        if (content === undefined) throw { kind: "NotFound", message: `${path} does not exist` };
        return { content, encoding: "utf8", eol: "lf", size: content.length, mtimeMs: 1 };
      },
    },
  },
}));

const { tasksJsonPath, workspaceTasks } = await import("../../src/tasks/workspaceTasks");

describe("the folder's tasks", () => {
  beforeEach(() => files.clear());

  it("puts tasks.json first and the package.json scripts it does not define after", async () => {
    files.set("/ws/.vscode/tasks.json", '{ "version": "2.0.0", "tasks": [{ "type": "npm", "script": "build" }, { "label": "x", "command": "y" }] }');
    files.set("/ws/package.json", JSON.stringify({ scripts: { build: "tsc", test: "vitest" } }));
    const warnings: string[] = [];
    const list = await workspaceTasks("/ws/", (w) => warnings.push(w));
    expect(list.tasks.map((t) => [t.key, t.label])).toEqual([["workspace:npm: build", "npm: build"], ["workspace:x", "x"], ["npm::test", "npm: test"]]);
    expect(warnings).toEqual([]);
  });

  it("counts missing files as empty and gives no scripts for a broken package.json", async () => {
    expect((await workspaceTasks("/ws", () => undefined)).tasks).toEqual([]);
    files.set("/ws/package.json", "{ not json");
    expect((await workspaceTasks("/ws", () => undefined)).tasks).toEqual([]);
  });

  it("warns of a file's problems once per distinct text and never writes it", async () => {
    const warnings: string[] = [];
    const bad = '{ "version": "1.0", "tasks": [{ "command": "a" }] }';
    files.set("/ws/.vscode/tasks.json", bad);
    await workspaceTasks("/ws", (w) => warnings.push(w));
    await workspaceTasks("/ws", (w) => warnings.push(w));
    files.set("/ws/.vscode/tasks.json", "[]");
    await workspaceTasks("/ws", (w) => warnings.push(w));
    expect(warnings).toEqual(['tasks.json: tasks.json version 1.0 is not supported; use "2.0.0"; task 1 has no label', "tasks.json: tasks.json must hold an object"]);
    expect(files.get("/ws/.vscode/tasks.json")).toBe("[]");
  });

  it("finds tasks.json in the folder's .vscode folder", () => {
    expect(tasksJsonPath("/home/u/Proj/")).toBe("/home/u/Proj/.vscode/tasks.json");
  });
});
