import { hasTabsBehind, STRIP } from "./tabFit";

// The docking library counts a strip's hidden tabs when the strip changes size, not when a tab in it
// does (its title drawn or renamed). One observer watches every tab; after each layout the strips
// whose tabs changed width are read first, all of them, and only those that now hide tabs or still
// show a count are counted again, each once. Counting reads the layout and may change it, so a count
// per tab as it is drawn lays the page out again for every tab; most strips hide nothing.

const SHOWN_COUNT = ".dv-tabs-overflow-dropdown-root";

/** Whether the strip's tabs do not all fit, or its header shows a count of hidden tabs, or tabs wait behind it. */
function mayHideTabs(strip: Element): boolean {
  if (strip.scrollWidth > strip.clientWidth || strip.scrollHeight > strip.clientHeight) return true;
  return strip.closest(".dv-tabs-and-actions-container")?.querySelector(SHOWN_COUNT) != null || hasTabsBehind(strip);
}

export class TabWidths {
  private observer: ResizeObserver | null = null;

  constructor(private readonly recount: (strip: Element) => void) {}

  /** Recounts the tab's strip whenever the tab changes size; the answer stops watching it. */
  watch(tab: Element): () => void {
    this.observer ??= new ResizeObserver((entries) => this.changed(entries));
    this.observer.observe(tab);
    return () => this.observer?.unobserve(tab);
  }

  private changed(entries: ResizeObserverEntry[]): void {
    const strips = new Set<Element>();
    for (const entry of entries) {
      const strip = entry.target.closest(STRIP);
      if (strip) strips.add(strip);
    }
    const due = [...strips].filter(mayHideTabs);
    for (const strip of due) this.recount(strip);
  }
}
