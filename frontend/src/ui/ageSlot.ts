// A live duration's box is fixed at the size its text has, so a tick that rewrites the text lays
// out and paints that box alone: a text change in a box that can change size makes the page lay
// out everything around it. Texts of one shape ("12s" and "47s", digits of one width) fit the same
// box; when the shape changes ("9s" to "10s", "59s" to "1m") the box is freed, takes its new size
// in the next layout and is fixed there again, in the resize observer's answer to that layout.

export const FIXED_CLASS = "zv-since-fixed";

/** What a text looks like with every digit the same: texts of one shape have one width. */
export function shapeOf(text: string): string {
  return text.replace(/\d/g, "0");
}

export class AgeSlots {
  private readonly observer: ResizeObserver | null;

  constructor() {
    this.observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver((entries) => this.fix(entries));
  }

  /** Lets `box` take the size of the text it is about to show, and fixes it there once laid out. */
  free(box: HTMLElement): void {
    if (!this.observer) return;
    box.classList.remove(FIXED_CLASS);
    box.style.removeProperty("width");
    box.style.removeProperty("height");
    this.observer.observe(box);
  }

  forget(box: HTMLElement): void {
    this.observer?.unobserve(box);
  }

  private fix(entries: readonly ResizeObserverEntry[]): void {
    for (const entry of entries) {
      const box = entry.target as HTMLElement;
      const size = entry.borderBoxSize?.[0];
      const width = size?.inlineSize ?? entry.contentRect.width;
      const height = size?.blockSize ?? entry.contentRect.height;
      // Not shown (a hidden row or pane): it is fixed when it is next laid out with a size.
      if (width <= 0 || height <= 0) continue;
      // In ems, so a change of the interface's font size scales the box with its text.
      const em = parseFloat(getComputedStyle(box).fontSize);
      const length = (px: number) => (em > 0 ? `${(Math.ceil((px / em) * 1000) / 1000).toString()}em` : `${Math.ceil(px)}px`);
      box.style.width = length(width);
      box.style.height = length(height);
      box.classList.add(FIXED_CLASS);
      this.observer?.unobserve(box);
    }
  }
}
