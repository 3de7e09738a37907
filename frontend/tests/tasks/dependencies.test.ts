// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cannotRunText, dependencyFault } from "../../src/tasks/dependencies";
import { parseTasksJson } from "../../src/services/tasks/tasksJson";

const tasks = (deps: Record<string, string[]>) =>
  parseTasksJson(JSON.stringify({ version: "2.0.0", tasks: Object.entries(deps).map(([label, dependsOn]) => ({ label, command: "true", dependsOn })) })).tasks;

describe("dependency checks", () => {
  it.each([
    ["a tree without faults", { a: ["b", "c"], b: ["c"], c: [] }, "a", null],
    ["a cycle through another task", { a: ["b"], b: ["a"] }, "a", "the tasks depend on each other in a cycle (a → b → a)"],
    ["a task that depends on itself", { a: ["a"] }, "a", "the tasks depend on each other in a cycle (a → a)"],
    ["a cycle below the task", { top: ["x"], x: ["y"], y: ["z"], z: ["x"] }, "top", "the tasks depend on each other in a cycle (x → y → z → x)"],
    ["a missing dependency", { a: ["b"], b: ["gone"] }, "a", '"b" depends on "gone", and there is no such task'],
    ["a missing task", { a: [] }, "nothing", 'there is no task "nothing"'],
  ])("%s", (_name, deps, label, fault) => {
    expect(dependencyFault(tasks(deps), label)).toBe(fault);
  });

  it("words the refusal around the reason", () => {
    expect(cannotRunText("a", "the tasks depend on each other in a cycle (a → a)")).toBe('The task "a" cannot run: the tasks depend on each other in a cycle (a → a).');
  });
});
