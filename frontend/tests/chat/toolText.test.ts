// @vitest-environment node
import { describe, expect, it } from "vitest";
import { editPairs, shellCommand, toolLabel, toolSubject } from "../../src/chat/toolText";

describe("tool headings", () => {
  it.each([
    ["bash -lc 'npm test'", "npm test"],
    ['/bin/zsh -c "git status"', "git status"],
    ["pwsh -NoProfile -Command Get-Item x", "Get-Item x"],
    ["ls -la\necho two", "ls -la"],
    ["bashful -c x", "bashful -c x"],
  ])("the command of %j is %j", (command, inner) => {
    expect(shellCommand(command)).toBe(inner);
  });

  it.each([
    ["Bash", { command: "bash -lc 'make'", description: "" }, "Bash", "make"],
    ["Bash", { command: "make", description: "Build it" }, "Bash", "Build it"],
    ["Read", { file_path: "/w/src/a.ts", offset: 10, limit: 5 }, "Read", "a.ts (from line 10, 5 lines)"],
    ["MultiEdit", { file_path: "/w/b.ts" }, "Edit", "b.ts"],
    ["Grep", { pattern: "TODO", path: "/w/src" }, "Search", "“TODO” in src"],
    ["Task", { description: "Look around", subagent_type: "explore" }, "Agent", "Look around (explore)"],
    ["mcp__github__list_pull_requests", {}, "List pull requests", "github"],
  ])("%s", (name, input, label, subject) => {
    expect([toolLabel(name), toolSubject(name, input)]).toEqual([label, subject]);
  });

  it("finds the texts an edit changes", () => {
    expect(editPairs("Write", { content: "x" })).toEqual([["", "x"]]);
    expect(editPairs("MultiEdit", { edits: [{ old_string: "a", new_string: "b" }, { old_string: "c", new_string: "d" }] })).toEqual([["a", "b"], ["c", "d"]]);
    expect(editPairs("Bash", { command: "x" })).toEqual([]);
  });
});
