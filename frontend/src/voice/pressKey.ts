// A key said aloud, pressed where the keyboard is: Enter clicks a focused button or link, Tab moves
// the focus within the open dialog (else the page), other keys go to the focused element.
import type { KeyName } from "./phrases";

const KEY_CODES: Record<KeyName, number> = { Enter: 13, Escape: 27, Tab: 9, ArrowUp: 38, ArrowDown: 40 };
const FOCUSABLE = "a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]";

function visible(element: HTMLElement): boolean {
  return element.tabIndex >= 0 && element.getClientRects().length > 0;
}

function moveFocus(): void {
  const scope = document.querySelector<HTMLElement>("[role=dialog]") ?? document.body;
  const order = Array.from(scope.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(visible);
  if (order.length === 0) return;
  const at = order.indexOf(document.activeElement as HTMLElement);
  order[(at + 1) % order.length].focus();
}

export function pressKeyInPage(key: KeyName): void {
  const focused = document.activeElement instanceof HTMLElement ? document.activeElement : document.body;
  if (key === "Enter" && (focused instanceof HTMLButtonElement || focused instanceof HTMLAnchorElement)) {
    focused.click();
    return;
  }
  if (key === "Tab") {
    moveFocus();
    return;
  }
  for (const type of ["keydown", "keyup"]) {
    focused.dispatchEvent(new KeyboardEvent(type, { key, code: key, keyCode: KEY_CODES[key], bubbles: true, cancelable: true }));
  }
}
