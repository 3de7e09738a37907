import { matchFolderMessage, relativeFolders } from "../composer/folderMessage";
import { api } from "../ipc/api";
import { markRestarted } from "../sessions/useAgentActivity";
import { useSessions } from "../sessions/useSessions";
import { confirm } from "../ui/dialogs";
import { firstRoot } from "../workspace/workspaceStore";
import { startAgents } from "../services/agentLauncher";
import { paneTitle, setPaneTitle, updateParams } from "../sessions/paneParams";
import type { PaneTerminal } from "./paneTerminal";

// A composer message "@folder task" of an agent pane: the agent runs in that folder of the
// workspace, in a new pane when this pane's conversation has started, else by moving this pane.

/** What the composer does with the message: send another text, or nothing more (clear or keep the input). */
export type FolderOutcome = { replacement: string } | { handled: true } | { kept: true } | null;

function lastName(path: string): string {
  return path.replace(/\/+$/, "").split("/").pop() || path;
}

export async function folderMessage(pane: PaneTerminal, text: string, conversationStarted: boolean): Promise<FolderOutcome> {
  const params = pane.params();
  const root = firstRoot();
  const agentId = params.agentId;
  if (params.kind !== "agent" || !agentId || params.worktreeId || !root || !text.startsWith("@")) return null;
  const listed = (await api.search.fsListFolders().catch(() => null)) as { folders?: string[] } | null;
  const match = matchFolderMessage(text, relativeFolders(root, listed?.folders ?? []));
  if (!match) return null;
  const folder = `${root.replace(/\/+$/, "")}/${match.folder}`;
  if ((params.cwd ?? root).replace(/\/+$/, "") === folder) return { replacement: match.rest };

  const name = useSessions.get().agents?.find((a) => a.id === params.agentId)?.name ?? params.agentId ?? "The agent";
  const folderName = lastName(match.folder);
  if (conversationStarted || params.conversationId) {
    const yes = await confirm(`Start ${name} in ${folderName}?`, `This conversation stays here. A new ${name} starts in ${match.folder} with your message.`, {
      confirmLabel: "Start There",
    });
    if (!yes) return { kept: true };
    await startAgents([
      {
        agentId,
        name,
        role: folderName,
        cwd: folder,
        task: match.rest || null,
        profileId: params.profileId ?? null,
        mode: params.mode ?? null,
        effort: params.effort ?? null,
        model: params.model ?? null,
      },
    ]);
    return { handled: true };
  }

  // Teammate panes keep their title.
  if (!params.profileId) setPaneTitle(pane.paneId, `${name} · ${folderName}`);
  updateParams(pane.paneId, { cwd: folder, conversationId: null, task: match.rest || null, resume: false });
  // What the old session printed goes in before the reset, not after it.
  pane.output.flush();
  pane.emulator?.term.reset();
  const running = pane.sessionId !== null && pane.phase.get().phase.kind === "live";
  if (running) {
    markRestarted({ id: pane.paneId, title: paneTitle(pane.paneId), engine: params.agentId }, pane.sessionId, `moved to ${folderName}`);
    pane.relaunchAfterExit(false);
  } else {
    void pane.launch(false, true);
  }
  return { handled: true };
}
