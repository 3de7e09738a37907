// A key said aloud, pressed where the keyboard is: a Browser pane's page gets it through the pane,
// Enter clicks a focused button or link, Tab moves the focus within the open dialog (else the
// page), other keys go to the focused element.
import { api } from "../ipc/api";
import { afterPaneInput } from "../panes/browser/inputQueue";
import { browserPaneWithKeyboard } from "./insertText";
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
  // A Browser pane's page takes the key itself; a key it refuses is not worth a notice.
  const browserPane = browserPaneWithKeyboard();
  if (browserPane) {
    void afterPaneInput(browserPane, () => api.browser.browserPressKey({ pane: browserPane, key })).catch(() => undefined);
    return;
  }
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
