import { uiStore } from "../ui/useUi";

// Keys typed into an editor pane before its editor can take them (the editor's code or the file is
// still loading). They are kept as text and typed into the document once it is shown, so nothing
// typed right after opening a file is lost.

export class TypeAhead {
  private text = "";

  /** Keeps a key that types text; chords and keys that do not type are left to the page. */
  keep(e: KeyboardEvent): void {
    if (e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
    if (e.key === "Backspace") this.text = [...this.text].slice(0, -1).join("");
    else if (e.key === "Enter") this.text += "\n";
    else if (e.key === "Tab") this.text += "\t";
    else if ([...e.key].length === 1) this.text += e.key;
    else return;
    e.preventDefault();
  }

  /** What was typed so far; the buffer is emptied. */
  take(): string {
    const text = this.text;
    this.text = "";
    return text;
  }
}

interface Keeping {
  ahead: TypeAhead;
  stop(): void;
}

// Panes whose editor is on the way, with the keys kept for them.
const keeping = new Map<string, Keeping>();
const KEEP_AT_MOST_MS = 10_000;

/**
 * From now until its editor takes them (at most ten seconds), keys that would land nowhere are kept
 * for the pane `paneId` while it is in front: keys on the page itself, on the waiting pane, or on
 * the palette that is closing after the pick that opened the file.
 */
export function keepKeysFor(paneId: string, inFront: () => boolean): void {
  if (keeping.has(paneId)) return;
  const ahead = new TypeAhead();
  const onKey = (e: KeyboardEvent) => {
    const active = document.activeElement;
    const target = e.target instanceof Element ? e.target : null;
    const nowhere =
      !active ||
      active === document.body ||
      active.closest("[data-keys-for]")?.getAttribute("data-keys-for") === paneId ||
      (!uiStore.get().palette && !!target?.closest(".zv-palette"));
    if (nowhere && inFront()) ahead.keep(e);
  };
  document.addEventListener("keydown", onKey, true);
  const timer = setTimeout(() => void takeKeptKeys(paneId), KEEP_AT_MOST_MS);
  keeping.set(paneId, {
    ahead,
    stop: () => {
      document.removeEventListener("keydown", onKey, true);
      clearTimeout(timer);
    },
  });
}

/** The keys kept for the pane; it stops keeping them. */
export function takeKeptKeys(paneId: string): string {
  const kept = keeping.get(paneId);
  if (!kept) return "";
  keeping.delete(paneId);
  kept.stop();
  return kept.ahead.take();
}
