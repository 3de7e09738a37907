// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { askInput, undefinedInputText, type InputAsker } from "../../src/tasks/inputs";
import { CancelledError, resolveDeep, resolveVariables, type VariableContext } from "../../src/services/tasks/variables";
import type { TaskInput } from "../../src/services/tasks/task";

function context(patch: Partial<VariableContext> = {}): VariableContext {
  return {
    root: "/work/Proj",
    file: "/work/Proj/src/app/Main.test.ts",
    line: 12,
    selectedText: "sel",
    cwd: null,
    env: async (name) => (name === "HOME" ? "/home/u" : null),
    config: (key) => ({ "editor.tabSize": 4, "files.exclude": { a: true } } as Record<string, unknown>)[key],
    input: async (id) => `in-${id}`,
    command: async (id) => `cmd-${id}`,
    ...patch,
  };
}

describe("variables", () => {
  it.each([
    ["${workspaceFolder}/out", "/work/Proj/out"],
    ["${workspaceRoot}|${fileWorkspaceFolder}|${workspaceFolder:any}", "/work/Proj|/work/Proj|/work/Proj"],
    ["${workspaceFolderBasename}|${workspaceFolderBasename:x}", "Proj|Proj"],
    ["${file}", "/work/Proj/src/app/Main.test.ts"],
    ["${relativeFile}|${relativeFileDirname}", "src/app/Main.test.ts|src/app"],
    ["${fileBasename}|${fileBasenameNoExtension}|${fileExtname}", "Main.test.ts|Main.test|.ts"],
    ["${fileDirname}|${fileDirnameBasename}", "/work/Proj/src/app|app"],
    ["${lineNumber}:${selectedText}", "12:sel"],
    ["${cwd}", "/work/Proj"],
    ["a${pathSeparator}b${/}c", "a/b/c"],
    ["${env:HOME}|${env:NOPE}|", "/home/u||"],
    ["${config:editor.tabSize} ${config:files.exclude} [${config:missing}]", '4 {"a":true} []'],
    ["${input:x} ${command:y}", "in-x cmd-y"],
    ["${unknownThing} ${env} $HOME ${", "${unknownThing} ${env} $HOME ${"],
  ])("%s", async (text, expected) => {
    expect(await resolveVariables(text, context(), new Map())).toBe(expected);
  });

  it("compares the file to the folder byte for byte", async () => {
    const ctx = context({ root: "/work/proj" });
    expect(await resolveVariables("${relativeFile}", ctx, new Map())).toBe("/work/Proj/src/app/Main.test.ts");
    expect(await resolveVariables("${relativeFile}", context({ root: "/work/Pro" }), new Map())).toBe("/work/Proj/src/app/Main.test.ts");
  });

  it("asks inputs and commands once per run through the cache", async () => {
    const input = vi.fn(async (id: string) => `v-${id}`);
    const command = vi.fn(async () => 7);
    const cache = new Map<string, string>();
    const ctx = context({ input, command });
    const out = await resolveDeep({ a: "${input:x}", b: ["${input:x}", "${command:c}", 3], c: { d: "${command:c}" } }, ctx, cache);
    expect(out).toEqual({ a: "v-x", b: ["v-x", "7", 3], c: { d: "7" } });
    expect(input).toHaveBeenCalledTimes(1);
    expect(command).toHaveBeenCalledTimes(1);
  });

  it("cancels the run when an input is dismissed or a command gives nothing", async () => {
    await expect(resolveVariables("${input:x}", context({ input: async () => null }), new Map())).rejects.toBeInstanceOf(CancelledError);
    await expect(resolveVariables("${command:x}", context({ command: async () => undefined }), new Map())).rejects.toThrow("cancelled");
  });
});

describe("inputs", () => {
  const inputs: TaskInput[] = [
    { id: "pick", type: "pickString", description: "Which", default: "b", password: false, options: [{ label: "A", value: "a" }, { label: "B", value: "b" }] },
    { id: "text", type: "promptString", default: "dflt", password: true, options: [] },
    { id: "cmd", type: "command", command: "ext.cmd", args: { x: 1 }, password: false, options: [] },
  ];
  const asker = (): InputAsker & { calls: unknown[][] } => {
    const calls: unknown[][] = [];
    return {
      calls,
      pick: async (...a) => (calls.push(["pick", ...a]), "b"),
      prompt: async (...a) => (calls.push(["prompt", ...a]), null),
      runCommand: async (...a) => (calls.push(["command", ...a]), { ok: true }),
    };
  };

  it("asks each kind of input in its own way", async () => {
    const a = asker();
    expect(await askInput(inputs, "pick", a)).toBe("b");
    expect(await askInput(inputs, "text", a)).toBeNull();
    expect(await askInput(inputs, "cmd", a)).toBe('{"ok":true}');
    expect(a.calls).toEqual([
      ["pick", "Which", [{ label: "A", value: "a", current: false }, { label: "B", value: "b", current: true }]],
      ["prompt", "text", "dflt", true],
      ["command", "ext.cmd", { x: 1 }],
    ]);
  });

  it("refuses an input no one defined", async () => {
    await expect(askInput(inputs, "nope", asker())).rejects.toThrow(undefinedInputText("nope"));
    expect(undefinedInputText("nope")).toBe('No input "nope" is defined in the inputs of tasks.json or launch.json.');
  });
});
