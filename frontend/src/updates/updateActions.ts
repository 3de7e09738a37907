import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { choose } from "../ui/dialogs";
import { notify } from "../ui/notify";
import { applyUpdateStatus, updateStore, type UpdateStatus } from "./updateStore";

// Check for Updates and Restart to Update. The questions before a restart (running sessions,
// unsaved files) belong to the shell's quit flow, which hands them in.

export interface RestartQuestions {
  /** "1 agent and 2 terminals" for what runs now; null when nothing runs. */
  running: () => Promise<string | null>;
  /** The quit flow's question about unsaved files: true to go on. */
  settleUnsaved: () => Promise<boolean>;
}

let questions: RestartQuestions | null = null;

export function setRestartQuestions(next: RestartQuestions | null): void {
  questions = next;
}

export async function checkForUpdates(): Promise<void> {
  let status: UpdateStatus;
  try {
    status = (await api.updates.updateCheck()) as UpdateStatus;
  } catch (error) {
    notify("error", `Check for Updates failed: ${errorMessage(error)}`);
    return;
  }
  applyUpdateStatus(status);
  if (status.state === "upToDate") notify("info", "ZUVOFORGE is up to date.");
  else if (status.state === "failed") notify("warning", status.message ?? "", 8_000);
}

export async function restartToUpdate(): Promise<void> {
  const { status } = updateStore.get();
  if (status.state !== "ready") {
    notify("info", "No update is ready yet.");
    return;
  }
  const running = questions ? await questions.running() : null;
  if (running) {
    const answer = await choose(
      `Update to ZUVOFORGE ${status.version}?`,
      `${running} running now will stop when ZUVOFORGE restarts. Their conversations can be resumed afterwards.`,
      [
        { label: "Later", value: "later" },
        { label: "Restart and Update", value: "restart", primary: true },
      ],
    );
    if (answer !== "restart") return;
  }
  // The restart would lose unsaved files, so it asks as quitting does.
  if (questions && !(await questions.settleUnsaved())) return;
  try {
    await api.updates.updateInstall();
  } catch (error) {
    notify("error", `Restart to Update failed: ${errorMessage(error)}`);
  }
}
