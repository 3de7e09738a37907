// Keys typed at a terminal pane before its emulator exists. A pane the user opens is there at once,
// but its view and emulator come a moment later (their code may still be loading): the keyboard is
// held for it meanwhile and what is typed is kept, and the terminal receives it as typed input once
// it can, so a quick typist loses nothing and nothing lands in the pane they came from.

type KeyLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "altKey" | "metaKey">;

/** What a key press types into a terminal, or null for keys left to the rest of the workbench. */
export function keyAsInput(e: KeyLike): string | null {
  if (e.ctrlKey || e.altKey || e.metaKey) return null;
  if ([...e.key].length === 1) return e.key;
  if (e.key === "Enter") return "\r";
  if (e.key === "Backspace") return "\x7f";
  if (e.key === "Tab") return "\t";
  return null;
}

export class TypeAhead {
  private typed = "";

  constructor(private readonly host: HTMLElement) {
    host.addEventListener("keydown", this.onKey);
  }

  private readonly onKey = (e: KeyboardEvent): void => {
    if (e.target !== this.host || e.isComposing) return;
    const input = keyAsInput(e);
    if (input === null) return;
    e.preventDefault();
    e.stopPropagation();
    this.typed += input;
  };

  /** What was typed so far; the host stops collecting. */
  take(): string {
    this.host.removeEventListener("keydown", this.onKey);
    const typed = this.typed;
    this.typed = "";
    return typed;
  }

  dispose(): void {
    this.take();
  }
}

// Until the pane's view takes the keyboard, an unseen element holds it for the pane. A view that
// never comes (the pane closed at once) lets go after a while, and the keyboard goes back.
const HOLD_MS = 10_000;

type Hold = { sink: HTMLElement; typeAhead: TypeAhead; timer: ReturnType<typeof setTimeout>; before: Element | null };

const holds = new Map<string, Hold>();

/**
 * Holds the keyboard for a pane about to open; what is typed until its view takes it is kept. Ask
 * before the pane is added: its view may be made while it is.
 */
export function holdKeysFor(paneId: string): void {
  cancelHold(paneId);
  const before = document.activeElement;
  const sink = document.createElement("div");
  sink.tabIndex = -1;
  sink.setAttribute("aria-label", "Terminal starting");
  Object.assign(sink.style, { position: "fixed", left: "0", top: "0", width: "1px", height: "1px", opacity: "0", pointerEvents: "none" });
  document.body.appendChild(sink);
  const typeAhead = new TypeAhead(sink);
  sink.focus({ preventScroll: true });
  holds.set(paneId, { sink, typeAhead, timer: setTimeout(() => cancelHold(paneId), HOLD_MS), before });
}

function endHold(paneId: string): Hold | null {
  const hold = holds.get(paneId);
  if (!hold) return null;
  holds.delete(paneId);
  clearTimeout(hold.timer);
  return hold;
}

/** What was typed for the pane while the keyboard was held for it; the hold ends. */
export function takeHeldKeys(paneId: string): string {
  const hold = endHold(paneId);
  if (!hold) return "";
  const typed = hold.typeAhead.take();
  hold.sink.remove();
  return typed;
}

/** Whether the keyboard is held for the pane right now. */
export function holdsKeyboardFor(paneId: string): boolean {
  const hold = holds.get(paneId);
  return hold !== undefined && document.activeElement === hold.sink;
}

/** Ends a hold whose pane did not open: what was typed is dropped and the keyboard goes back. */
export function cancelHold(paneId: string): void {
  const hold = endHold(paneId);
  if (!hold) return;
  hold.typeAhead.dispose();
  const holding = document.activeElement === hold.sink;
  hold.sink.remove();
  if (holding && hold.before instanceof HTMLElement && hold.before.isConnected) hold.before.focus({ preventScroll: true });
}
