// @vitest-environment node
import { describe, expect, it } from "vitest";
import { conflictNote, integrationNote, patchLineKind } from "../../src/agents/reviewNotes";

const owner = (id: string) => ({ w1: "Claude Code · Architect", w2: "Codex CLI · Tests", w3: "Claude Code · Docs" })[id] ?? id;
const report = (checked: string[], unchecked: string[], pairs: { a: string; b: string; files: string[] }[] = []) => ({ missionId: "m", checked, unchecked, pairs });

describe("review pane notes", () => {
  it.each([
    { name: "nothing collected is no all-clear", r: report([], ["w1", "w2"]),
      want: "Nothing was checked: no worktree has been collected yet. Collect the agents' work first. Not collected: Claude Code · Architect, Codex CLI · Tests." },
    { name: "one collected has nothing to compare", r: report(["w1"], ["w2"]),
      want: "Only Claude Code · Architect is collected: there is nothing to compare it with yet. Not collected: Codex CLI · Tests." },
    { name: "two collected without overlap", r: report(["w1", "w2"], []), want: "No conflicts among the collected worktrees." },
    { name: "a conflicting pair names its files", r: report(["w1", "w2", "w3"], [], [{ a: "w1", b: "w3", files: ["a.ts", "b.ts"] }]),
      want: "Claude Code · Architect ↔ Claude Code · Docs: a.ts, b.ts" },
  ])("conflict check: $name", ({ r, want }) => {
    expect(conflictNote(r, owner)).toBe(want);
  });

  it("says how the review branch reaches the user's branch after an integration, and not when nothing was integrated", () => {
    const outcome = { missionId: "m", reviewBranch: "zuvo/review/m", reviewCommit: "abc", reviewPath: null, integrated: ["w1"], skipped: [{ id: "w2", reason: "not approved" }], conflicts: [{ id: "w3", files: ["a.ts"] }] };
    expect(integrationNote(outcome, owner)).toBe(
      "Integrated 1 · Codex CLI · Tests skipped: not approved · Claude Code · Docs conflicts in a.ts. To bring it into your branch, run `git merge zuvo/review/m` in your checkout (or open a pull request from zuvo/review/m).",
    );
    expect(integrationNote({ ...outcome, integrated: [], skipped: [], conflicts: [] }, owner)).toBe("Integrated 0.");
  });

  it.each([
    ["+added", "added"], ["-removed", "removed"], ["+++ b/a.ts", "file"], ["--- a/a.ts", "file"], ["diff --git a/a b/a", "file"], ["@@ -1 +1 @@", "hunk"], [" same", "context"], ["", "context"],
  ])("patch line %j is %s", (line, kind) => {
    expect(patchLineKind(line)).toBe(kind);
  });
});
