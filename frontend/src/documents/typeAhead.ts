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

/**
 * While `ahead` waits, keys that would land nowhere (on the page itself, or on the waiting pane)
 * are kept, as long as the pane is the one in front. Returns the function that stops listening.
 */
export function keepKeysWhileLoading(ahead: TypeAhead, pane: HTMLElement, inFront: () => boolean): () => void {
  const onKey = (e: KeyboardEvent) => {
    const active = document.activeElement;
    const nowhere = !active || active === document.body || active === pane;
    if (nowhere && inFront()) ahead.keep(e);
  };
  document.addEventListener("keydown", onKey, true);
  return () => document.removeEventListener("keydown", onKey, true);
}
