import { describe, expect, it } from "vitest";
import { launchProblemsText, parseLaunchJson } from "../../src/debug/launchJson";

describe("launch.json", () => {
  it("reads configurations with their linux parts, compounds and inputs", () => {
    const file = parseLaunchJson(`{
      // comments and trailing commas as editors write them
      "version": "0.2.0",
      "configurations": [
        { "name": "App", "type": "python", "request": "launch", "program": "a.py", "args": ["x"],
          "linux": { "program": "l.py" }, "windows": { "program": "w.py" }, "osx": { "program": "m.py" } },
        { "name": "Tests", "type": "node", "request": "attach", "port": 9229, },
      ],
      "compounds": [{ "name": "Both", "configurations": ["App", { "name": "Tests" }], "preLaunchTask": "build", "stopAll": true }, { "configurations": [] }],
      "inputs": [{ "id": "pw", "type": "promptString", "password": true }],
    }`);
    expect(file.problems).toEqual([]);
    expect(file.configurations).toEqual([
      { name: "App", type: "python", request: "launch", program: "l.py", args: ["x"] },
      { name: "Tests", type: "node", request: "attach", port: 9229 },
    ]);
    expect(file.compounds).toEqual([{ name: "Both", configurations: ["App", "Tests"], preLaunchTask: "build", stopAll: true }]);
    expect(file.inputs).toEqual([{ id: "pw", type: "promptString", password: true, options: [] }]);
  });

  it.each([
    ["not JSON", `{ "configurations": [ }`, /^launch\.json is not valid JSON: /, 0],
    ["not an object", `[1, 2]`, /^launch\.json must hold an object$/, 0],
    ["a configuration without a name", `{ "configurations": [{ "type": "x" }, { "name": "", "type": "y" }, "z", { "name": "ok", "type": "x" }] }`, /^configuration 1 has no name$/, 1],
    ["two configurations of one name", `{ "configurations": [{ "name": "A", "type": "first" }, { "name": "A", "type": "second" }] }`, /^two configurations are named "A"; the first is used$/, 1],
  ])("%s", (_name, text, problem, kept) => {
    const file = parseLaunchJson(text);
    expect(file.problems[0]).toMatch(problem);
    expect(file.configurations).toHaveLength(kept);
  });

  it("keeps the first of two configurations of one name and names every problem", () => {
    const file = parseLaunchJson(`{ "configurations": [{ "name": "A", "type": "first" }, {}, { "name": "A", "type": "second" }] }`);
    expect(file.configurations).toEqual([{ name: "A", type: "first" }]);
    expect(launchProblemsText(file.problems)).toBe('launch.json: configuration 2 has no name; two configurations are named "A"; the first is used');
  });
});
