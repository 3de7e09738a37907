import { api } from "../ipc/api";
import { removeSession, sessionsStore, stopSession, useSessions } from "../sessions/useSessions";
import type { SessionView } from "../sessions/types";
import { choose } from "../ui/dialogs";

// Closing a session pane while its process runs: stop it, or leave it running in the background.

async function lookUp(id: number): Promise<SessionView | undefined> {
  const known = sessionsStore.get().sessions.find((s) => s.id === id);
  if (known) return known;
  const list = await api.terminals.terminalList().catch(() => []);
  return (Array.isArray(list) ? (list as SessionView[]) : []).find((s) => s.id === id);
}

export async function requestClosePane(pane: { id: string; params: Record<string, unknown>; title: string }): Promise<boolean> {
  const id = typeof pane.params.sessionId === "number" ? pane.params.sessionId : null;
  if (id === null) return true;
  const session = await lookUp(id);
  if (!session) return true;
  if (session.running) {
    const answer = await choose(
      "Process still running",
      `${pane.title || session.title} (#${id}) is still running. Stop it, or keep it running in the background? Background sessions stay listed under Sessions and can be reopened.`,
      [
        { label: "Cancel", value: "cancel" },
        { label: "Keep Running", value: "keep" },
        { label: "Stop Process", value: "stop", primary: true, danger: true },
      ],
    );
    if (answer === "stop") {
      await stopSession(session).catch(() => undefined);
      await removeSession(session).catch(() => undefined);
    } else if (answer !== "keep") return false;
  } else {
    await removeSession(session).catch(() => undefined);
  }
  void useSessions.refresh();
  return true;
}
