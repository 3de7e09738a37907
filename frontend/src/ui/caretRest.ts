// A text field's caret blinks while the user is at the keyboard or the pointer, and holds still once
// they have left both for a while, as GTK's cursor blink timeout does: each blink redraws the page,
// so a caret left blinking in an idle window costs a steady share of a core. WebKit has no such
// property, and its caret blinks at the desktop's blink time for as long as a field has the keyboard.
// Carets the page draws itself (a terminal's cursor) follow the rest through `watchCaretRest`.
// A field whose own caret is never seen (a terminal's hidden input) is marked UNSEEN_CARET_ATTRIBUTE,
// or draws its caret in no colour (the code editor's hidden input): while it has the keyboard at
// rest, the window holds the web view's caret still, which the page cannot do where the engine has
// no `caret-animation` (WebKitGTK). The window lets go at the user's next input by itself; the page
// takes the hold back at its own next wake too (a field focused by the page, with no input). A field
// whose caret is seen gets the same hold, with a still caret standing in for its own
// (ui/steadyCaret.ts), since the hold stops the blink where it is, shown or not.

import { api } from "../ipc/api";
import { caretUnseen, standSteadyCaret } from "./steadyCaret";

export const CARET_REST_MS = 10_000;
export const CARET_REST_CLASS = "zv-caret-rest";
const CARET_REST_EVENT = "zv-caret-rest";
export const UNSEEN_CARET_ATTRIBUTE = "data-caret-unseen";

function announce(now: boolean): void {
  window.dispatchEvent(new CustomEvent<boolean>(CARET_REST_EVENT, { detail: now }));
}

/** Calls `onChange` with whether carets rest now, and again at each change; the answer stops it. */
export function watchCaretRest(onChange: (resting: boolean) => void): () => void {
  const listener = (event: Event) => onChange((event as CustomEvent<boolean>).detail);
  window.addEventListener(CARET_REST_EVENT, listener);
  onChange(document.documentElement.classList.contains(CARET_REST_CLASS));
  return () => window.removeEventListener(CARET_REST_EVENT, listener);
}

let lastInput = 0;
let timer: ReturnType<typeof setTimeout> | null = null;
let resting = false;
let windowHolds = false;
let removeSteadyCaret: (() => void) | null = null;

function holdWindowCaret(held: boolean): void {
  windowHolds = held;
  void api.core.windowHoldCaret({ held }).catch(() => undefined);
}

function settle(): void {
  timer = null;
  const idle = Date.now() - lastInput;
  if (idle < CARET_REST_MS) {
    timer = setTimeout(settle, CARET_REST_MS - idle);
    return;
  }
  resting = true;
  document.documentElement.classList.add(CARET_REST_CLASS);
  announce(true);
  const field = document.activeElement;
  if (field?.hasAttribute(UNSEEN_CARET_ATTRIBUTE) || caretUnseen(field)) return holdWindowCaret(true);
  removeSteadyCaret = standSteadyCaret(field);
  if (removeSteadyCaret) holdWindowCaret(true);
}

/** The user is back: the caret blinks again, until the next quiet spell. One timer at most, however fast they type. */
function wake(): void {
  lastInput = Date.now();
  if (resting) {
    resting = false;
    document.documentElement.classList.remove(CARET_REST_CLASS);
    announce(false);
  }
  if (windowHolds) holdWindowCaret(false);
  removeSteadyCaret?.();
  removeSteadyCaret = null;
  timer ??= setTimeout(settle, CARET_REST_MS);
}

let installed = false;

/** Starts the watch, once. */
export function installCaretRest(): void {
  if (installed) return;
  installed = true;
  for (const type of ["keydown", "pointerdown", "pointermove", "focusin", "wheel"] as const) window.addEventListener(type, wake, { capture: true, passive: true });
  wake();
}
