import { beforeEach, describe, expect, it } from "vitest";
import type { GitFileStatus, GitStatus } from "../../src/ipc/types";
import { commitRepo } from "../../src/scm/gitActions";
import { githubAccountEntries } from "../../src/scm/githubAccount";
import { connectGitHub, githubStore } from "../../src/scm/githubStore";
import { accountsMenu } from "../../src/workbench/agentMenus";
import { resolveDialog } from "../../src/ui/dialogs";
import { uiStore } from "../../src/ui/useUi";
import { failure, installFakeBridge, type FakeBridge } from "../fixtures/fakeBridge";

// Committing from the view and signing in to GitHub from its section, against a scripted back end.

const file = (path: string, patch: Partial<GitFileStatus> = {}): GitFileStatus => ({ path, origPath: null, index: ".", worktree: "M", untracked: false, conflicted: false, ...patch });
const repo = (files: GitFileStatus[]): GitStatus => ({ repoRoot: "/w", branch: "main", detached: false, headOid: "abc", upstream: null, ahead: 0, behind: 0, files });

const toasts = () => uiStore.get().toasts.map((t) => `${t.kind}: ${t.message}`);
const tick = () => new Promise((r) => setTimeout(r, 0));

async function answerDialog(value: string | null): Promise<string> {
  for (let i = 0; i < 50 && !uiStore.get().dialog; i++) await tick();
  const dialog = uiStore.get().dialog;
  if (!dialog) throw new Error("no dialog opened");
  const text = `${dialog.title} / ${"message" in dialog ? dialog.message : ""}`;
  resolveDialog(value);
  return text;
}

let bridge: FakeBridge;
let answers: Record<string, (args: Record<string, unknown>) => unknown>;

beforeEach(() => {
  uiStore.update({ toasts: [], dialog: null });
  answers = { git_status: () => [] };
  bridge = installFakeBridge((command, args) => {
    const answer = answers[command];
    if (!answer) throw failure("Internal", `unexpected ${command}`);
    return answer(args);
  });
});

describe("committing", () => {
  it("stops before any git for a blank message or nothing to commit", async () => {
    expect(await commitRepo(repo([file("/w/a")]), "  \n", false)).toBe(false);
    expect(await commitRepo(repo([]), "msg", false)).toBe(false);
    expect(toasts()).toEqual(["warning: Enter a commit message.", "info: There are no changes to commit."]);
    expect(bridge.calls).toEqual([]);
  });

  it("offers to stage everything when nothing is staged, then commits", async () => {
    answers.git_stage = () => null;
    answers.git_commit = () => "1a2b3c4";
    const done = commitRepo(repo([file("/w/a"), file("/w/n", { untracked: true, index: "?", worktree: "?" })]), "msg", false);
    expect(await answerDialog("ok")).toBe("Nothing staged / There are no staged changes. Stage all changes and commit them?");
    expect(await done).toBe(true);
    expect(bridge.calls.map(([c]) => c)).toEqual(["git_stage", "git_commit", "git_status"]);
    expect(bridge.argsOf("git_stage")[0]).toEqual({ paths: ["/w/a", "/w/n"] });
    expect(toasts()).toContain("success: Committed 1a2b3c4");
  });

  it("commits nothing when staging fails, and says so", async () => {
    answers.git_stage = () => {
      throw failure("Git", "git: index.lock exists");
    };
    const done = commitRepo(repo([file("/w/a")]), "msg", false);
    await answerDialog("ok");
    expect(await done).toBe(false);
    expect(bridge.argsOf("git_commit")).toEqual([]);
    expect(toasts()).toContain("error: Staging failed, nothing was committed: git: index.lock exists");
  });

  it("amends with an empty message after asking, keeping the old message", async () => {
    answers.git_commit = () => "9f9f9f9";
    const done = commitRepo(repo([]), "", true);
    expect(await answerDialog("ok")).toBe("Amend last commit / Replace the last commit with the staged changes, keeping its message?");
    expect(await done).toBe(true);
    expect(bridge.argsOf("git_commit")).toEqual([{ repoRoot: "/w", message: "", amend: true }]);
    expect(toasts()).toContain("success: Amended 9f9f9f9");
  });
});

describe("GitHub sign-in from the section", () => {
  beforeEach(() => githubStore.set({ connection: { configured: true, connected: false, login: null, problem: null }, code: null, overview: null, repos: [], filter: "", problem: null }));

  it("shows the code while waiting, then loads the lists", async () => {
    let finish: (value: unknown) => void = () => undefined;
    answers.github_connect_start = () => ({ userCode: "ABCD-1234", verificationUri: "https://github.com/login/device", expiresIn: 900 });
    answers.github_connect_wait = () => new Promise((r) => (finish = r));
    answers.github_repos = () => [{ fullName: "o/r", description: null, private: true, url: "https://github.com/o/r" }];
    answers.github_overview = () => null;
    const done = connectGitHub("/w");
    for (let i = 0; i < 50 && !githubStore.get().code; i++) await tick();
    expect(githubStore.get().code).toEqual({ userCode: "ABCD-1234", verificationUri: "https://github.com/login/device" });
    finish({ configured: true, connected: true, login: "octo", problem: null });
    await done;
    expect(githubStore.get().code).toBeNull();
    expect(githubStore.get().repos.map((r) => r.fullName)).toEqual(["o/r"]);
    expect(toasts()).toContain("success: GitHub is connected.");
  });

  it("shows no error after a cancel, and the reason of any other failure without its kind", async () => {
    answers.github_connect_start = () => ({ userCode: "C", verificationUri: "https://github.com/login/device", expiresIn: 900 });
    answers.github_connect_wait = () => {
      throw failure("InvalidInput", "invalid input: cancelled");
    };
    await connectGitHub(null);
    expect(githubStore.get().problem).toBeNull();
    answers.github_connect_wait = () => {
      throw failure("InvalidInput", "invalid input: GitHub was told no.");
    };
    await connectGitHub(null);
    expect(githubStore.get().problem).toBe("GitHub was told no.");
    expect(githubStore.get().code).toBeNull();
  });
});

describe("GitHub in the accounts menu", () => {
  it("offers to connect when configured, shows the account when connected, and nothing otherwise", () => {
    const labels = (items: ReturnType<typeof githubAccountEntries>) => items.map((i) => (i === "separator" ? "-" : i.label));
    const set = (connection: { configured: boolean; connected: boolean; login: string | null }) => githubStore.update({ connection: { ...connection, problem: null } });
    set({ configured: false, connected: false, login: null });
    expect(labels(accountsMenu([], githubAccountEntries()))).toEqual(["No accounts: ZUVOFORGE needs none here"]);
    set({ configured: true, connected: false, login: null });
    expect(labels(githubAccountEntries())).toEqual(["Connect GitHub…"]);
    set({ configured: false, connected: true, login: "octo" });
    const [entry] = githubAccountEntries();
    expect(entry !== "separator" && entry.label).toBe("octo (GitHub)");
    expect(entry !== "separator" && labels(entry.submenu ?? [])).toEqual(["Open on GitHub", "-", "Disconnect"]);
  });
});
