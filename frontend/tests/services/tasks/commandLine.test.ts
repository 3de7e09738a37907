// @vitest-environment node
import { describe, expect, it } from "vitest";
import { buildCommandLine, defaultShellArgs, shellKindOf } from "../../../src/services/tasks/commandLine";
import type { ShellWord } from "../../../src/services/tasks/task";

describe("command lines", () => {
  it.each([
    ["/usr/bin/pwsh", "powershell"], ["powershell", "powershell"], ["powershell.exe", "posix"], ["cmd", "cmd"],
    ["/bin/bash", "posix"], ["/usr/bin/zsh", "posix"], ["sh", "posix"],
  ])("%s is a %s shell", (program, kind) => {
    expect(shellKindOf(program)).toBe(kind);
  });

  const w = (value: string, quoting: "escape" | "strong" | "weak"): ShellWord => ({ value, quoting });
  it.each<[string, "posix" | "powershell" | "cmd", ShellWord, ShellWord[], string]>([
    ["a lone string is used as written", "posix", "make all > log", [], "make all > log"],
    ["words without specials stay bare", "posix", "gcc", ["-c", "main.c"], "gcc -c main.c"],
    ["posix strong quoting", "posix", "echo", ["a b", "it's"], "echo 'a b' 'it'\\''s'"],
    ["posix weak quoting", "posix", "echo", [w('say "hi"', "weak")], 'echo "say \\"hi\\""'],
    ["posix escape quoting", "posix", "echo", [w("a b*", "escape")], "echo a\\ b\\*"],
    ["posix empty argument", "posix", "printf", [""], "printf ''"],
    ["posix specials", "posix", "echo", ["~", "a;b", "$HOME", "x\\y"], "echo '~' 'a;b' '$HOME' 'x\\y'"],
    ["a quoted command for posix", "posix", "/opt/my tool", ["x"], "'/opt/my tool' x"],
    ["PowerShell strong quoting", "powershell", "echo", ["a b", "it's"], "echo 'a b' 'it''s'"],
    ["PowerShell weak quoting", "powershell", "echo", [w('a "b"', "weak")], 'echo "a `"b`""'],
    ["PowerShell escape quoting", "powershell", "echo", [w("a b", "escape")], "echo a` b"],
    ["a quoted PowerShell command takes &", "powershell", "C:/Program Files/x.exe", ["-v"], "& 'C:/Program Files/x.exe' -v"],
    ["PowerShell specials", "powershell", "echo", ["a,b", "@x"], "echo 'a,b' '@x'"],
    ["cmd double-quotes every quoting", "cmd", "echo", ["a b", w("c d", "strong"), w("e f", "escape")], 'echo "a b" "c d" "e f"'],
    ["cmd doubles inner quotes", "cmd", "echo", ['say "hi"'], 'echo "say ""hi"""'],
    ["cmd specials", "cmd", "echo", ["a&b", "x^y"], 'echo "a&b" "x^y"'],
    ["cmd leaves posix specials alone", "cmd", "echo", ["$HOME", "a;b"], "echo $HOME a;b"],
  ])("%s", (_name, kind, command, args, line) => {
    expect(buildCommandLine(kind, command, args)).toBe(line);
  });

  it("gives each shell kind its arguments", () => {
    expect(defaultShellArgs("posix")).toEqual(["-c"]);
    expect(defaultShellArgs("powershell")).toEqual(["-NoLogo", "-Command"]);
    expect(defaultShellArgs("cmd")).toEqual(["/d", "/c"]);
  });
});
