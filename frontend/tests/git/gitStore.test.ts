// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { GitFileStatus, GitStatus } from "../../src/ipc/types";

// The git store: file states, folder states, and refreshes that coalesce while one runs.

const backend = vi.hoisted(() => ({ gitStatus: vi.fn() }));
vi.mock("../../src/ipc/api", () => ({ api: { git: { gitStatus: backend.gitStatus } } }));

const { fileState, folderState } = await import("../../src/git/fileState");
const { clearGit, gitStore, refreshGit } = await import("../../src/git/gitStore");

const file = (path: string, patch: Partial<GitFileStatus> = {}): GitFileStatus => ({ path, origPath: null, index: ".", worktree: "M", untracked: false, conflicted: false, ...patch });
const repo = (files: GitFileStatus[]): GitStatus => ({ repoRoot: "/w", branch: "main", detached: false, headOid: "abc", upstream: null, ahead: 0, behind: 0, files });

describe("file states", () => {
  it("takes the first rule that holds", () => {
    const cases: [Partial<GitFileStatus>, string][] = [
      [{ conflicted: true, untracked: true, index: "D" }, "conflict"],
      [{ untracked: true, index: "?", worktree: "?" }, "untracked"],
      [{ index: "D", worktree: "." }, "deleted"],
      [{ index: "R", worktree: "D" }, "deleted"],
      [{ index: "R", worktree: "." }, "renamed"],
      [{ index: "A", worktree: "M" }, "added"],
      [{ index: "M", worktree: "." }, "modified"],
      [{ index: ".", worktree: "T" }, "modified"],
    ];
    for (const [patch, state] of cases) expect(fileState(file("/w/a", patch)), JSON.stringify(patch)).toBe(state);
  });

  it("gives a folder a conflict under it first, else the first state found, never a sibling's", () => {
    const decorations = new Map([["/w/src/a.ts", "modified"], ["/w/src/deep/b.ts", "conflict"], ["/w/srcx/c.ts", "added"], ["/w/lib/d.ts", "untracked"]] as const);
    expect(folderState(decorations, "/w/src")).toBe("conflict");
    expect(folderState(decorations, "/w/lib/")).toBe("untracked");
    expect(folderState(decorations, "/w/src/deep/b.ts")).toBeNull();
    expect(folderState(decorations, "/w/none")).toBeNull();
  });
});

describe("refreshes", () => {
  beforeEach(() => {
    backend.gitStatus.mockReset();
    clearGit();
  });

  it("runs exactly once more for any number of asks during a run", async () => {
    let release: (value: GitStatus[]) => void = () => undefined;
    backend.gitStatus.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    backend.gitStatus.mockResolvedValue([repo([file("/w/b.txt", { untracked: true, index: "?", worktree: "?" })])]);
    const first = refreshGit();
    const asks = Array.from({ length: 5 }, () => refreshGit());
    for (const ask of asks) expect(ask).toBe(first);
    expect(gitStore.get().loading).toBe(true);
    release([repo([file("/w/a.txt")])]);
    await first;
    expect(backend.gitStatus).toHaveBeenCalledTimes(2);
    expect(gitStore.get().loading).toBe(false);
    expect([...gitStore.get().decorations]).toEqual([["/w/b.txt", "untracked"]]);
  });

  it("keeps the last lists under the error of a failed refresh", async () => {
    backend.gitStatus.mockResolvedValueOnce([repo([file("/w/a.txt")])]);
    await refreshGit();
    backend.gitStatus.mockRejectedValueOnce({ kind: "Git", message: "git: not a git repository" });
    await refreshGit();
    expect(gitStore.get().error).toBe("git: not a git repository");
    expect(gitStore.get().repos[0].files[0].path).toBe("/w/a.txt");
    backend.gitStatus.mockResolvedValueOnce([]);
    await refreshGit();
    expect(gitStore.get().error).toBeNull();
  });

  it("drops an answer that arrives after the workspace changed", async () => {
    let release: (value: GitStatus[]) => void = () => undefined;
    backend.gitStatus.mockImplementationOnce(() => new Promise((resolve) => (release = resolve)));
    const run = refreshGit();
    clearGit();
    release([repo([file("/old/a.txt")])]);
    await run;
    expect(gitStore.get().repos).toEqual([]);
  });
});

describe("the count of changed files", () => {
  it("goes to every listener after each run; a late one hears the last count first, a stopped one nothing more", async () => {
    vi.resetModules();
    const git = await import("../../src/git/gitStore");
    const early: number[] = [];
    const late: number[] = [];
    const stopEarly = git.onGitChangeCount((n) => early.push(n));
    expect(early).toEqual([]);
    backend.gitStatus.mockResolvedValueOnce([repo([file("/w/a"), file("/w/b")]), repo([file("/w/c")])]);
    await git.refreshGit();
    expect(early).toEqual([3]);
    git.onGitChangeCount((n) => late.push(n));
    expect(late).toEqual([3]);
    stopEarly();
    backend.gitStatus.mockRejectedValueOnce("git: not a git repository");
    await git.refreshGit();
    backend.gitStatus.mockResolvedValueOnce([repo([])]);
    await git.refreshGit();
    expect(early).toEqual([3]);
    expect(late).toEqual([3, 0]);
  });
});
