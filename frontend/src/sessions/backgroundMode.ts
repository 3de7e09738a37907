import { api } from "../ipc/api";
import { errorMessage, isErrorKind } from "../ipc/errors";
import { notify } from "../ui/notify";
import { saveSession } from "../workspace/workspace";

// Whether closing the window can leave the sessions running. Nothing says so before asking the
// program (it has no tray to hold the icon, or no window to hide); once it refuses, it would
// refuse again, so the choice is not offered for the rest of the run.

const REFUSAL = "ZUVOFORGE could not keep running in the background";

let refused = false;

export function canKeepRunningInBackground(): boolean {
  return !refused;
}

/** Saves the pane layout and hides the window with the sessions still running; false when refused. */
export async function keepRunningInBackground(): Promise<boolean> {
  await saveSession();
  try {
    await api.core.appToBackground();
    return true;
  } catch (error) {
    if (isErrorKind(error, "Conflict")) refused = true;
    // The program's refusal already says what failed; anything else gets that said once.
    const message = errorMessage(error);
    notify("error", message.startsWith(REFUSAL) ? message : `${REFUSAL}: ${message}`);
    return false;
  }
}
