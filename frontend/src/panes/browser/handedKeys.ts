import { api } from "../../ipc/api";
import { commands } from "../../commands/registry";

// The workbench's chords pressed in a Browser pane's page: the back end keeps them from the page
// and hands them back as "key" events, and the window presses them again here, so the workbench's
// key handler runs them as though the page were not there.

export interface HandedKey {
  code?: string;
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
}

/** Presses a handed-back chord on the window (not on the page's canvas, whose keys go to the page). */
export function pressHandedKey(key: HandedKey): void {
  if (!key.code) return;
  window.dispatchEvent(
    new KeyboardEvent("keydown", { code: key.code, key: "", ctrlKey: key.ctrl === true, shiftKey: key.shift === true, altKey: key.alt === true, bubbles: true, cancelable: true }),
  );
}

let sent: string | null = null;
let following = false;

/** The chords the panes hand back, as last given to the back end. */
export function handedChords(): string[] {
  const keys = commands.appKeyChords();
  sent = keys.join("\n");
  return keys;
}

/** From now on a changed key binding reaches the open panes at once. */
export function followHandedChords(): void {
  if (following) return;
  following = true;
  commands.subscribe(() => {
    const keys = commands.appKeyChords();
    if (keys.join("\n") === sent) return;
    sent = keys.join("\n");
    void api.browser.browserAppKeys({ keys }).catch(() => undefined);
  });
}
