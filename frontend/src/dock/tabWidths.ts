// The docking library counts a strip's hidden tabs when the strip changes size, not when a tab in it
// does (its title drawn or renamed). One observer watches every tab, and after each layout the
// strips whose tabs changed width are counted again, each once: the count reads the layout the
// browser has just made, instead of laying the page out again for every tab that is drawn.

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
      const strip = entry.target.closest(".dv-tabs-container");
      if (strip) strips.add(strip);
    }
    for (const strip of strips) this.recount(strip);
  }
}
