// Fitting terminals to their containers, for every pane of the page in one pass per frame: one
// observer watches all containers, and a pass first measures every pane that changed size, then
// resizes them. Measuring and resizing pane by pane would lay the page out again for each pane.
// The observer also keeps each container's last size, which a pane reads without laying anything out.

export interface Fittable {
  /** The size in cells the container has room for, read without changing anything. */
  propose(): { cols: number; rows: number } | undefined;
  current(): { cols: number; rows: number };
  resize(cols: number, rows: number): void;
}

type Frame = (run: () => void) => () => void;

const nextFrame: Frame = (run) => {
  const frame = requestAnimationFrame(run);
  return () => cancelAnimationFrame(frame);
};

export class FitPass {
  private readonly byElement = new Map<Element, Fittable>();
  private readonly due = new Set<Fittable>();
  private readonly sizes = new Map<Element, string>();
  private readonly waiting = new Map<Fittable, (() => void)[]>();
  private observer: ResizeObserver | null = null;
  private cancel: (() => void) | null = null;

  constructor(private readonly frame: Frame = nextFrame) {}

  /** Refits `pane` whenever `container` changes size; the answer stops it. */
  watch(container: Element, pane: Fittable): () => void {
    this.observer ??= this.makeObserver();
    this.byElement.set(container, pane);
    this.observer.observe(container);
    return () => {
      this.observer?.unobserve(container);
      this.byElement.delete(container);
      this.sizes.delete(container);
      this.due.delete(pane);
      this.settle(pane);
    };
  }

  /**
   * Made outside `watch`: a callback made there would share the scope that the unwatch closure keeps
   * its container and pane in, and so hold the first pane watched (its emulator and scrollback) for
   * as long as the page lives.
   */
  private makeObserver(): ResizeObserver {
    return new ResizeObserver((entries) => {
      for (const entry of entries) {
        const watched = this.byElement.get(entry.target);
        if (!watched) continue;
        const { width, height } = entry.contentRect;
        this.sizes.set(entry.target, width > 0 && height > 0 ? `${width}x${height}` : "");
        this.schedule(watched);
      }
    });
  }

  /** The container's size as last observed ("WxH"), "" while it has no area, undefined before the first. */
  observedSize(container: Element): string | undefined {
    return this.sizes.get(container);
  }

  /** Fits `pane` in the next pass; resolves once that pass has run (or the pane is no longer watched). */
  fit(pane: Fittable): Promise<void> {
    return new Promise((resolve) => {
      this.waiting.set(pane, [...(this.waiting.get(pane) ?? []), resolve]);
      this.schedule(pane);
    });
  }

  private settle(pane: Fittable): void {
    const resolvers = this.waiting.get(pane);
    this.waiting.delete(pane);
    for (const resolve of resolvers ?? []) resolve();
  }

  /** Fits `pane` in the next pass. */
  schedule(pane: Fittable): void {
    this.due.add(pane);
    this.cancel ??= this.frame(() => this.run());
  }

  /** Measures every pane due, then resizes those whose size in cells changed. */
  run(): void {
    this.cancel = null;
    const panes = [...this.due];
    this.due.clear();
    const sizes = panes.map((pane) => {
      try {
        return pane.propose();
      } catch {
        return undefined; // a pane being torn down has no size
      }
    });
    panes.forEach((pane, i) => {
      const size = sizes[i];
      try {
        if (!size || !Number.isFinite(size.cols) || !Number.isFinite(size.rows)) return;
        const now = pane.current();
        if (now.cols !== size.cols || now.rows !== size.rows) pane.resize(size.cols, size.rows);
      } finally {
        this.settle(pane);
      }
    });
  }
}

export const terminalFits = new FitPass();
