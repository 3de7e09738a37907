import { dirtyDocs, saveAll } from "../documents/registry";
import { errorMessage } from "../ipc/errors";
import { listen } from "../ipc/events";
import { appWindow } from "../ipc/framework";
import { setting } from "../settings/useSettings";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { saveSession } from "../workspace/workspace";
import { canKeepRunningInBackground, keepRunningInBackground } from "../sessions/backgroundMode";
import { sessionsStore, useSessions } from "../sessions/useSessions";
import type { SessionView } from "../sessions/types";
import { setRestartQuestions } from "../updates/updateActions";
import { updateSubscribe } from "../updates/updateStore";

// Closing the window or quitting from the tray while agents and terminals still run.

export type QuitReason = "close" | "quit";

function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

/** "{n} agent and {m} terminal" with plurals, and the first four titles. */
export function runningSummary(running: Pick<SessionView, "kind" | "title">[]): { count: string; titles: string } {
  const agents = running.filter((s) => s.kind === "agent").length;
  const terminals = running.length - agents;
  const count = agents > 0 && terminals > 0 ? `${plural(agents, "agent")} and ${plural(terminals, "terminal")}` : agents > 0 ? plural(agents, "agent") : plural(terminals, "terminal");
  const names = running.map((s) => s.title);
  const titles = names.slice(0, 4).join(", ") + (names.length > 4 ? ` and ${names.length - 4} more` : "");
  return { count, titles };
}

async function runningSessions(): Promise<SessionView[]> {
  await useSessions.refresh();
  return sessionsStore.get().sessions.filter((s) => s.running);
}

/** Unsaved editor files: true to go on closing. */
async function settleUnsaved(): Promise<boolean> {
  const dirty = dirtyDocs();
  if (dirty.length === 0) return true;
  const text = dirty.length === 1 ? "1 file has unsaved changes." : `${dirty.length} files have unsaved changes.`;
  const answer = await choose("Unsaved changes", `${text} Save before closing ZUVOFORGE?`, [
    { label: "Cancel", value: "cancel" },
    { label: "Don't Save", value: "discard", danger: true },
    { label: "Save All", value: "save", primary: true },
  ]);
  if (answer === "save") return saveAll();
  return answer === "discard";
}

/** The close question; without background mode it offers only to stop them. */
function askAboutClosing(count: string, titles: string): Promise<string | null> {
  if (!canKeepRunningInBackground()) {
    return choose("Sessions still running", `${count} running (${titles}) will stop. The pane layout is saved and they can be started again.`, [
      { label: "Cancel", value: "cancel" },
      { label: "Stop and Close", value: "stop", primary: true, danger: true },
    ]);
  }
  return choose(
    "Sessions still running",
    `${count} running (${titles}). They can keep working with the window closed: ZUVOFORGE's icon in the notification area, or starting ZUVOFORGE again, brings it back. Or stop them and close ZUVOFORGE; the pane layout is saved and they can be started again.`,
    [
      { label: "Cancel", value: "cancel" },
      { label: "Stop and Close", value: "stop", danger: true },
      { label: "Keep Running in Background", value: "background", primary: true },
    ],
  );
}

/** How closing goes on: "background" has hidden the window; "stop" closes; anything else stays. */
async function decideClose(count: string, titles: string): Promise<string | null> {
  const policy = setting<string>("window.closeWhileRunning");
  if (policy === "stop") return "stop";
  let choice = policy === "keepRunning" && canKeepRunningInBackground() ? "background" : await askAboutClosing(count, titles);
  // A refusal is said in its toast; the question comes back without the choice that failed.
  if (choice === "background" && !(await keepRunningInBackground())) choice = canKeepRunningInBackground() ? null : await askAboutClosing(count, titles);
  return choice;
}

let quitting = false;

export async function requestQuit(reason: QuitReason): Promise<void> {
  if (quitting) return;
  quitting = true;
  try {
    const running = await runningSessions();
    if (running.length > 0) {
      const { count, titles } = runningSummary(running);
      if (reason === "close") {
        if ((await decideClose(count, titles)) !== "stop") return;
      } else {
        const choice = await choose("Quit ZUVOFORGE?", `${count} running (${titles}) will stop. The pane layout is saved and they can be started again.`, [
          { label: "Cancel", value: "cancel" },
          { label: "Stop and Quit", value: "stop", primary: true, danger: true },
        ]);
        if (choice !== "stop") return;
      }
    }
    if (!(await settleUnsaved())) return;
    await saveSession();
    await appWindow.destroy().catch((error) => notify("error", `Could not close the window: ${errorMessage(error)}`));
  } finally {
    quitting = false;
  }
}

/** Hooks the window's close request and the tray's quit into the flow, and lends its questions to Restart to Update. */
export function installQuitFlow(): () => void {
  const offs = [appWindow.onCloseRequested(() => void requestQuit("close")), listen("app-quit-requested", () => void requestQuit("quit"))];
  setRestartQuestions({
    running: async () => {
      const running = await runningSessions();
      return running.length > 0 ? runningSummary(running).count : null;
    },
    settleUnsaved,
  });
  const stopUpdates = updateSubscribe();
  return () => {
    for (const off of offs) void off.then((stop) => stop());
    setRestartQuestions(null);
    stopUpdates();
  };
}
