// @vitest-environment node
import { describe, expect, it } from "vitest";
import { NO_PROGRAM_TEXT, terminalLaunch } from "../../src/debug/runInTerminal";

describe("runInTerminal", () => {
  it.each([
    ["a program with arguments", { args: ["/usr/bin/python3", "app.py", "a b"], cwd: "/w/p", env: { X: "1", N: 2 } }, "/bin/bash",
      { program: "/usr/bin/python3", args: ["app.py", "a b"], cwd: "/w/p", env: { X: "1" }, title: "App" }],
    ["a line for the shell", { args: ["python3", "app.py", "it's"], argsCanBeInterpretedByShell: true, title: "Run" }, "/bin/bash",
      { program: "/bin/bash", args: ["-c", "python3 app.py 'it'\\''s'"], cwd: "/root", env: null, title: "Run" }],
    ["a line for PowerShell", { args: ["python3", "a b.py"], argsCanBeInterpretedByShell: true }, "/usr/bin/pwsh",
      { program: "/usr/bin/pwsh", args: ["-NoLogo", "-Command", "python3 'a b.py'"], cwd: "/root", env: null, title: "App" }],
  ])("%s", (_name, request, shell, expected) => {
    expect(terminalLaunch(request, "App", shell, "/root")).toEqual(expected);
  });

  it.each([[{}], [{ args: [] }], [{ args: [""] }], [{ args: "python3" }]])("refuses a request without a program (%j)", (request) => {
    expect(() => terminalLaunch(request, "App", "/bin/sh", null)).toThrow(NO_PROGRAM_TEXT);
  });

  it("titles the terminal Debug without a session name", () => {
    expect(terminalLaunch({ args: ["x"] }, "", "/bin/sh", null).title).toBe("Debug");
  });
});
