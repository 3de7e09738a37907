import { visibleText } from "../base/visibleText";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { WorktreeCheck } from "../ipc/worktreeTypes";
import { notifyFailure } from "../ui/notify";

// Worktrees of launches, as the launcher, missions and chats see them: the checkout's warning
// before a start and the removal of worktrees nothing was worked in.

const LISTED_PATHS = 5;

/** The warning the launcher shows for the checkout; null when worktrees start cleanly. */
export function checkoutWarning(check: WorktreeCheck): string | null {
  if (check.unavailable) return check.unavailable;
  if (check.uncommittedCount === 0) return null;
  const shown = check.uncommitted.slice(0, LISTED_PATHS).map(visibleText).join(", ");
  const more = check.uncommittedCount > LISTED_PATHS ? ", …" : "";
  return `${check.uncommittedCount} uncommitted change${check.uncommittedCount === 1 ? "" : "s"} (${shown}${more}) stay in your checkout: the agents start from the last commit.`;
}

/** Takes away worktrees of a launch that did not start; nothing was worked in them yet. */
export async function removeWorktrees(ids: readonly string[]): Promise<void> {
  for (const id of ids) {
    try {
      await api.worktrees.worktreeRemove({ id, force: true });
    } catch (e) {
      notifyFailure("Remove worktree", errorMessage(e));
    }
  }
}
