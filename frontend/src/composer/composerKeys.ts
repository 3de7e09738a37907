// What Enter does in the message box. Alt+Enter always queues and Alt+Shift+Enter interrupts first;
// the user's setting picks whether plain Enter or Ctrl+Enter sends, the other one adding a line.

export type EnterAction = "send" | "queue" | "interrupt";

export interface EnterKeys {
  key: string;
  altKey: boolean;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

/** The action for a key press, or null when the box keeps its own behaviour (a new line). */
export function enterAction(e: EnterKeys, enterToSend: boolean): EnterAction | null {
  if (e.key !== "Enter") return null;
  if (e.altKey) return e.shiftKey ? "interrupt" : "queue";
  const ctrl = e.ctrlKey || e.metaKey;
  if (enterToSend) return !e.shiftKey && !ctrl ? "send" : null;
  return ctrl && !e.shiftKey ? "send" : null;
}

/** The key that sends, as the composer's texts name it. */
export function sendKey(enterToSend: boolean): string {
  return enterToSend ? "Enter" : "Ctrl+Enter";
}
