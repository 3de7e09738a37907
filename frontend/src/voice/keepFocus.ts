import type { MouseEvent } from "react";

// A dictation button pressed with the mouse leaves the keyboard where it was, so the take's text
// is typed where the user was typing.
export function keepFocus(event: MouseEvent): void {
  event.preventDefault();
}
