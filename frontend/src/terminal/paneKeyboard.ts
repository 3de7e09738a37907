import { cancelHold, holdsKeyboardFor, takeHeldKeys, TypeAhead } from "./typeAhead";

// Who has the keyboard for a session pane. The active pane takes it, unless it has it already or a
// dialog or menu holds it. A pane is active before its terminal exists: until then its host holds
// the keyboard and keeps what is typed (with what was typed since the user opened the pane), and
// the terminal receives all of it once it can take keys. A pane's elements may not take the
// keyboard at once (the dock can make a view before it shows it), so the pane tries again each
// frame while nobody else has the keyboard.

/** How long a terminal that came waits for the keyboard to be free before it stops asking. */
const GIVE_UP_MS = 5_000;

/** Elements over the canvas that keep the keyboard when a pane becomes active behind them. */
const FLOATING = '[role="dialog"], .zv-menu, [data-zuvo-over-page]';

export interface PaneKeyboardHost {
  /** Whether the pane is the active one; the dock may not know the pane while its view is made. */
  isActive(): boolean;
  /** Gives the keyboard to the terminal (or to what stands in for its input box). */
  focusTerminal(): void;
  /** Types into the terminal what was typed for it before it could take keys. */
  deliver(typed: string): void;
}

export class PaneKeyboard {
  private readonly typeAhead: TypeAhead;
  private held = "";
  private claimed = false;
  private ready = false;
  private stopped = false;
  private frame = 0;
  private readyAt = 0;

  constructor(
    private readonly paneId: string,
    private readonly host: HTMLElement,
    private readonly pane: PaneKeyboardHost,
  ) {
    this.typeAhead = new TypeAhead(host);
    host.addEventListener("focus", this.onHostFocus);
    this.tick();
  }

  readonly takeFocus = (): void => {
    if (!this.pane.isActive()) return;
    const focused = document.activeElement;
    const holding = focused === this.host || holdsKeyboardFor(this.paneId);
    if (focused && !holding && (this.paneHas(focused) || focused.closest(FLOATING))) return;
    if (this.ready) this.pane.focusTerminal();
    else this.host.focus({ preventScroll: true });
    if (this.paneHas(document.activeElement)) this.claim();
  };

  /** The terminal can take keys: it gets the keyboard and what was typed for it. */
  terminalReady(): void {
    this.ready = true;
    this.readyAt = performance.now();
    cancelAnimationFrame(this.frame);
    this.tick();
  }

  /** The terminal will not come: nothing waits for the keyboard, which goes back if it was held. */
  stopWaiting(): void {
    this.stopped = true;
    cancelAnimationFrame(this.frame);
    if (!this.claimed) cancelHold(this.paneId);
  }

  dispose(): void {
    this.stopWaiting();
    this.host.removeEventListener("focus", this.onHostFocus);
    this.typeAhead.dispose();
  }

  private paneHas(element: Element | null): boolean {
    return element !== null && this.host.closest(".zv-session-pane")?.contains(element) === true;
  }

  private claim(): void {
    if (this.claimed) return;
    this.claimed = true;
    this.held = takeHeldKeys(this.paneId);
  }

  private deliver(): void {
    const typed = this.held + this.typeAhead.take();
    this.held = "";
    if (typed) this.pane.deliver(typed);
  }

  // Runs each frame until the terminal has the keyboard and what was typed for it, or the user has
  // put the keyboard elsewhere (what they typed for the terminal before that still reaches it), or
  // a while after the terminal came.
  private readonly tick = (): void => {
    if (this.stopped) return;
    if (this.isFree(document.activeElement)) this.takeFocus();
    if (this.ready) {
      const focused = document.activeElement;
      const inTerminal = focused !== this.host && this.paneHas(focused);
      if (inTerminal || !this.isFree(focused) || performance.now() - this.readyAt > GIVE_UP_MS) {
        this.claim();
        this.deliver();
        return;
      }
    }
    this.frame = requestAnimationFrame(this.tick);
  };

  /** Nobody has the keyboard, or only this pane's stand-ins for its terminal. */
  private isFree(focused: Element | null): boolean {
    return focused === null || focused === document.body || focused === this.host || holdsKeyboardFor(this.paneId);
  }

  // A click beside the emulator focuses the host; the terminal has the keyboard then.
  private readonly onHostFocus = (): void => {
    if (this.ready) this.pane.focusTerminal();
  };
}
