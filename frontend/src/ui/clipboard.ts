import { errorMessage } from "../ipc/errors";
import { notify } from "./notify";

// Copying a text for the user, with a notice of what was copied or why it could not be.

export async function copyText(text: string, what: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    notify("info", `Copied ${what}`);
  } catch (error) {
    notify("error", `Clipboard unavailable: ${errorMessage(error)}`);
  }
}
