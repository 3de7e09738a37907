// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { WorktreeCheck } from "../../src/ipc/worktreeTypes";
import { checkoutWarning } from "../../src/services/worktrees";
import { diffFiles } from "../../src/agents/worktreeDiff";

const check = (patch: Partial<WorktreeCheck>): WorktreeCheck => ({
  folder: "/r", repoRoot: "/r", branch: "main", head: "abc", uncommitted: [], uncommittedCount: 0, unavailable: null, ...patch,
});

describe("checkoutWarning", () => {
  it.each([
    [check({}), null],
    [check({ unavailable: "the folder is not a git repository" }), "the folder is not a git repository"],
    [check({ uncommitted: ["a"], uncommittedCount: 1 }), "1 uncommitted change (a) stay in your checkout: the agents start from the last commit."],
    [check({ uncommitted: ["a", "b", "c", "d", "e", "f"], uncommittedCount: 35 }), "35 uncommitted changes (a, b, c, d, e, …) stay in your checkout: the agents start from the last commit."],
    // A right-to-left override in a file name must not turn the rest of the sentence around.
    [check({ uncommitted: ["evil\u202Etxt.exe", "b"], uncommittedCount: 2 }), "2 uncommitted changes (evil\\u202Etxt.exe, b) stay in your checkout: the agents start from the last commit."],
  ])("%#", (input, expected) => expect(checkoutWarning(input)).toBe(expected));
});

describe("diffFiles", () => {
  it("splits at the headers and names each file by its new path, also for new and deleted files", () => {
    const text = [
      "diff --git a/x.txt b/x.txt", "--- a/x.txt", "+++ b/x.txt", "@@ -1 +1 @@", "-a", "+b",
      "diff --git a/new.txt b/new.txt", "new file mode 100644", "--- /dev/null", "+++ b/new.txt", "@@ -0,0 +1 @@", "+n",
      "diff --git a/gone.txt b/gone.txt", "deleted file mode 100644", "--- a/gone.txt", "+++ /dev/null", "@@ -1 +0,0 @@", "-g", "",
    ].join("\n");
    expect(diffFiles(text).map((f) => f.path)).toEqual(["x.txt", "new.txt", "gone.txt"]);
    expect(diffFiles("").length).toBe(0);
  });
});
