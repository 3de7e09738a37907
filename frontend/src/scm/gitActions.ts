import { baseName } from "../base/pathKeys";
import { refreshGit } from "../git/gitStore";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { GitStatus } from "../ipc/types";
import { createStore, useStore } from "../store/store";
import { choose, confirm } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { discardQuestion, failureText, repoGroups } from "./repoGroups";

// The git actions of the source control view. Each repository block runs one action at a time;
// every action ends with a refresh, and the block is never left busy, whatever happened.

const busyStore = createStore<{ busy: Record<string, boolean> }>({ busy: {} });

export function useRepoBusy(repoRoot: string): boolean {
  return useStore(busyStore, (s) => s.busy[repoRoot] === true);
}

async function exclusive(repoRoot: string, work: () => Promise<void>): Promise<void> {
  if (busyStore.get().busy[repoRoot]) return;
  busyStore.update({ busy: { ...busyStore.get().busy, [repoRoot]: true } });
  try {
    await work();
  } finally {
    busyStore.update({ busy: { ...busyStore.get().busy, [repoRoot]: false } });
    await refreshGit();
  }
}

/** Stage, Unstage, Discard or Mark as resolved: "<label> failed: <error>" on failure. */
export function fileAction(repoRoot: string, label: string, run: () => Promise<unknown>): Promise<void> {
  return exclusive(repoRoot, async () => {
    try {
      await run();
    } catch (error) {
      notify("error", `${label} failed: ${errorMessage(error)}`);
    }
  });
}

export const stagePaths = (repoRoot: string, paths: string[], label = "Stage") => fileAction(repoRoot, label, () => api.git.gitStage({ paths }));
export const unstagePaths = (repoRoot: string, paths: string[]) => fileAction(repoRoot, "Unstage", () => api.git.gitUnstage({ paths }));

export async function discardFiles(repoRoot: string, files: { path: string; untracked: boolean }[]): Promise<void> {
  if (files.length === 0) return;
  const tracked = files.filter((f) => !f.untracked).map((f) => f.path);
  const untracked = files.filter((f) => f.untracked).map((f) => f.path);
  const answer = await choose("Discard changes", discardQuestion(tracked, untracked, baseName), [
    { label: "Cancel", value: "cancel" },
    { label: "Discard", value: "ok", primary: true, danger: true },
  ]);
  if (answer !== "ok") return;
  await fileAction(repoRoot, "Discard", () => api.git.gitDiscard({ tracked, untracked }));
}

export function pushOrPull(repoRoot: string, which: "push" | "pull"): Promise<void> {
  return exclusive(repoRoot, async () => {
    try {
      const message = which === "push" ? await api.git.gitPush({ repoRoot }) : await api.git.gitPull({ repoRoot });
      notify("success", message);
    } catch (error) {
      notify("warning", failureText(which === "push" ? "Push" : "Pull", errorMessage(error)));
    }
  });
}

/** Commits (or amends) the repository's index; true when the message box should be emptied. */
export async function commitRepo(repo: GitStatus, message: string, amend: boolean): Promise<boolean> {
  const repoRoot = repo.repoRoot ?? "";
  if (!amend && message.trim() === "") {
    notify("warning", "Enter a commit message.");
    return false;
  }
  const groups = repoGroups(repo.files);
  if (!amend && groups.staged.length === 0) {
    if (groups.changes.length === 0) {
      notify("info", "There are no changes to commit.");
      return false;
    }
    const answer = await choose("Nothing staged", "There are no staged changes. Stage all changes and commit them?", [
      { label: "Cancel", value: "cancel" },
      { label: "Stage All & Commit", value: "ok", primary: true },
    ]);
    if (answer !== "ok") return false;
  }
  if (amend) {
    const question = message.trim() === "" ? "Replace the last commit with the staged changes, keeping its message?" : "Replace the last commit with the staged changes and the message above?";
    if (!(await confirm("Amend last commit", question, { confirmLabel: "Amend" }))) return false;
  }
  let committed = false;
  await exclusive(repoRoot, async () => {
    if (!amend && groups.staged.length === 0) {
      try {
        await api.git.gitStage({ paths: groups.changes.map((f) => f.path) });
      } catch (error) {
        notify("error", `Staging failed, nothing was committed: ${errorMessage(error)}`);
        return;
      }
    }
    try {
      const id = await api.git.gitCommit({ repoRoot, message, amend });
      notify("success", `${amend ? "Amended" : "Committed"} ${id}`);
      committed = true;
    } catch (error) {
      notify("error", `${amend ? "Amend" : "Commit"} failed: ${errorMessage(error)}`);
    }
  });
  return committed;
}
