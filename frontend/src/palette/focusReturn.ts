import { dockApi } from "../dock/dock";
import { uiStore } from "../ui/useUi";

// When the palette closes, the keyboard goes back to what had it before the palette opened, once
// the chosen command has settled; unless the command put the keyboard somewhere itself, or opened
// or switched a pane, which takes the keyboard its own way (a terminal only once it has started).
// Only focus left on the page itself is taken back, so nothing is ever moved from where the
// command put it.

let before: HTMLElement | null = null;

/** Called as the palette opens, before its input takes the keyboard. */
export function noteFocusBeforePalette(): void {
  const active = document.activeElement;
  // A pick that follows a command opens with the focus on the page: the first holder stays.
  if (active instanceof HTMLElement && active !== document.body && !active.closest(".zv-palette")) before = active;
}

function paneState(): string {
  const dock = dockApi();
  return `${dock?.activePanel?.id ?? ""}|${dock?.panels.length ?? 0}`;
}

/** Called as the palette closes; `ran` is what the chosen row started, if anything. */
export function returnFocusWhenSettled(ran: Promise<unknown> = Promise.resolve()): void {
  const panes = paneState();
  let taken = false;
  const took = () => {
    taken = true;
  };
  document.addEventListener("focusin", took, true);
  const settle = () =>
    requestAnimationFrame(() => {
      document.removeEventListener("focusin", took, true);
      // Open again with a pick: its own closing hands the keyboard back.
      if (uiStore.get().palette) return;
      const target = before;
      before = null;
      if (taken || paneState() !== panes || !target?.isConnected) return;
      const active = document.activeElement;
      if (active && active !== document.body) return;
      target.focus({ preventScroll: true });
    });
  void ran.then(settle, settle);
}
