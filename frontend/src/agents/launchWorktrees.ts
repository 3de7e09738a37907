import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { WorktreeCheck } from "../ipc/worktreeTypes";
import { confirm } from "../ui/dialogs";
import { notifyFailure } from "../ui/notify";
import { removeWorktrees } from "../services/worktrees";
import type { LaunchRequest } from "./launchRequest";
import { paneTitle } from "./launchAgents";

// "One git worktree per agent": one worktree per request, all in one mission, each agent started
// in its own. A failure removes the worktrees this launch made, so nothing is left half done.

const OWNER_LIMIT = 60;

/** The requests with their worktrees, or null when the user stopped or a worktree could not be made. */
export async function withWorktrees(requests: readonly LaunchRequest[], objective: string | null): Promise<LaunchRequest[] | null> {
  let check: WorktreeCheck;
  try {
    check = await api.worktrees.worktreeCheck();
  } catch (e) {
    notifyFailure("One git worktree per agent", errorMessage(e));
    return null;
  }
  if (check.unavailable) {
    notifyFailure("One git worktree per agent", check.unavailable);
    return null;
  }
  const allowUncommitted = check.uncommittedCount > 0;
  if (allowUncommitted) {
    const go = await confirm(
      "Uncommitted changes",
      `Your checkout has ${check.uncommittedCount} uncommitted change${check.uncommittedCount === 1 ? "" : "s"}. Worktrees start from the last commit (HEAD); your changes stay in your checkout and are not seen by the agents.`,
      { confirmLabel: "Launch anyway" },
    );
    if (!go) return null;
  }
  const made: string[] = [];
  let missionId: string | null = null;
  const out: LaunchRequest[] = [];
  try {
    for (const request of requests) {
      const worktree = await api.worktrees.worktreeCreate({ missionId, owner: paneTitle(request).slice(0, OWNER_LIMIT), objective, allowUncommitted });
      made.push(worktree.id);
      missionId = worktree.missionId;
      out.push({ ...request, worktreeId: worktree.id, cwd: worktree.path });
    }
    return out;
  } catch (e) {
    notifyFailure("One git worktree per agent", errorMessage(e));
    await removeWorktrees(made);
    return null;
  }
}
