import { describe, expect, it } from "vitest";
import type { GitFileStatus, GitStatus } from "../../src/ipc/types";
import { branchLabel, discardQuestion, failureText, repoGroups, rowLetter, rowOpen } from "../../src/scm/repoGroups";
import { conflictsLeftText, placeBlocks, resolveTask } from "../../src/scm/mergeSides";
import { parseConflictBlocks } from "../../src/documents/conflictBlocks";
import { filteredRepos, withoutScheme } from "../../src/scm/githubStore";

// The source control view's rules: sections, row letters and clicks, texts; and where the merge
// pane finds each conflict block in a side's file.

const file = (path: string, patch: Partial<GitFileStatus> = {}): GitFileStatus => ({ path, origPath: null, index: ".", worktree: ".", untracked: false, conflicted: false, ...patch });

describe("sections and rows", () => {
  const both = file("/w/both.ts", { index: "M", worktree: "M" });
  const staged = file("/w/staged.ts", { index: "A" });
  const untracked = file("/w/new.ts", { untracked: true, index: "?", worktree: "?" });
  const conflict = file("/w/c.ts", { conflicted: true, index: "U", worktree: "U" });
  const deleted = file("/w/gone.ts", { worktree: "D" });

  it("puts a file staged and changed again in both groups, a conflict only in its own", () => {
    const groups = repoGroups([both, staged, untracked, conflict, deleted]);
    expect(groups.conflicts).toEqual([conflict]);
    expect(groups.staged).toEqual([both, staged]);
    expect(groups.changes).toEqual([both, untracked, deleted]);
  });

  it("shows each section's letter and opens the right thing", () => {
    const cases: [GitFileStatus, "conflicts" | "staged" | "changes", string, unknown][] = [
      [both, "staged", "M", { kind: "diff", staged: true }],
      [both, "changes", "M", { kind: "diff", staged: false }],
      [untracked, "changes", "U", { kind: "file" }],
      [conflict, "conflicts", "!", { kind: "merge" }],
      [deleted, "changes", "D", { kind: "file" }],
      [file("/w/d.ts", { index: "D" }), "staged", "D", { kind: "diff", staged: true }],
    ];
    for (const [f, section, letter, open] of cases) {
      expect(rowLetter(f, section), `${f.path} ${section}`).toBe(letter);
      expect(rowOpen(f, section), `${f.path} ${section}`).toEqual(open);
    }
  });

  it("labels the branch and words the failures and the discard question", () => {
    const repo = (patch: Partial<GitStatus>): GitStatus => ({ repoRoot: "/w", branch: null, detached: false, headOid: null, upstream: null, ahead: 0, behind: 0, files: [], ...patch });
    expect(branchLabel(repo({ branch: "main" }))).toBe("main");
    expect(branchLabel(repo({ detached: true, headOid: "0123456789abcdef" }))).toBe("detached @ 0123456");
    expect(branchLabel(repo({ detached: true }))).toBe("detached @ ?");
    expect(branchLabel(repo({}))).toBe("no branch");
    expect(failureText("Push", "git:  The remote has commits you do not have. Pull first.")).toBe("Push failed: The remote has commits you do not have. Pull first.");
    const name = (p: string) => p.slice(p.lastIndexOf("/") + 1);
    expect(discardQuestion(["/w/a.ts"], [], name)).toBe("Discard changes in a.ts?\nTracked files are restored to their staged/committed version.");
    expect(discardQuestion(["/w/a.ts"], ["/w/b.ts"], name)).toBe(
      "Discard changes in 2 files?\nTracked files are restored to their staged/committed version.\nUntracked files are moved to the Trash.",
    );
  });
});

describe("merge sides", () => {
  const result = ["top", "<<<<<<< HEAD", "mine", "=======", "theirs", ">>>>>>> feature", "mid", "x", "<<<<<<< HEAD", "=======", "added", ">>>>>>> feature", "end"];
  const blocks = parseConflictBlocks(result);

  it("finds each block's lines nearest the expected line, and places an empty side after the line before it", () => {
    const current = ["top", "mine", "mid", "x", "end"];
    expect(placeBlocks(blocks, current, "current")).toEqual([{ from: 2, count: 1 }, { from: 5, count: 0 }]);
    // "theirs" occurs twice; the occurrence near the block wins.
    const incoming = ["top", "theirs", "mid", "x", "added", "end", "theirs"];
    expect(placeBlocks(blocks, incoming, "incoming")).toEqual([{ from: 2, count: 1 }, { from: 5, count: 1 }]);
  });

  it("counts what is left and words the agent's task", () => {
    expect([0, 1, 3].map(conflictsLeftText)).toEqual(["No conflicts left", "1 conflict left", "3 conflicts left"]);
    expect(resolveTask("src/a b.ts")).toContain("git show :2:src/a b.ts is the current side, :3: the incoming one, :1: the base");
  });
});

describe("GitHub lists", () => {
  it("filters repositories by any part of the name, at most 30, and shows addresses without their scheme", () => {
    const repos = Array.from({ length: 40 }, (_, i) => ({ fullName: `Org/Repo-${i}`, description: null, private: false, url: "" }));
    expect(filteredRepos(repos, " repo-1").map((r) => r.fullName)).toEqual(["Org/Repo-1", ...Array.from({ length: 10 }, (_, i) => `Org/Repo-${10 + i}`)]);
    expect(filteredRepos(repos, "")).toHaveLength(30);
    expect(withoutScheme("https://github.com/login/device")).toBe("github.com/login/device");
  });
});
