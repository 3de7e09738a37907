// A tab strip shows whole tabs only. The docking library lists every tab that is not wholly inside
// its strip behind the strip's count ("⌄ N") but still draws the visible part of it, so half a title
// ran up to the count or was cut at the strip's left edge. A tab the strip cannot show whole goes
// behind the count (it keeps its place, undrawn), and a strip scrolled into the middle of a tab is
// moved to a tab's edge; when the strip cannot scroll that far (its active tab is its last), a blank
// tail after the last tab lets it, so the gap sits before the count rather than before the first
// tab shown. The active tab always shows, narrowed to the strip when it is wider.

export const BEHIND = "zv-tab-behind";
/** An active tab narrowed to its strip. */
const NARROWED = "zv-tab-narrowed";
/** The width of the blank tail after a strip's last tab. */
export const TAIL = "--zv-strip-tail";

/** A tab's place along its strip, from the strip's scrolled content's start. */
export interface TabSpan {
  left: number;
  width: number;
  active: boolean;
}

// Places are fractional and scroll offsets whole pixels; a tab the smallest fraction outside its
// strip is counted by the library.
const EPS = 0.01;

/**
 * Where the strip should be scrolled, in whole pixels, so that its active tab shows whole and no tab
 * is cut at its left edge: a cut tab is shown whole when the active tab still fits beside it, else it
 * is scrolled past (which may be further than the tabs alone let the strip scroll). A strip laid out
 * before its active tab was known (a restored layout) may not show that tab at all.
 */
export function snappedScroll(scroll: number, width: number, tabs: readonly TabSpan[]): number {
  const edge = (at: number) => Math.floor(at + EPS);
  const active = tabs.find((t) => t.active);
  // An active tab wider than the strip shows from its start.
  if (active && (active.left < scroll - EPS || active.width > width)) scroll = edge(active.left);
  else if (active && active.left + active.width > scroll + width + EPS) scroll = Math.max(0, Math.ceil(active.left + active.width - width - EPS));
  const cut = tabs.find((t) => t.left < scroll - EPS && t.left + t.width > scroll + EPS);
  if (!cut) return scroll;
  const activeFits = !active || active.left + active.width <= edge(cut.left) + width + EPS;
  return activeFits ? edge(cut.left) : edge(cut.left + cut.width);
}

function tabsOf(strip: Element): HTMLElement[] {
  return [...strip.children].filter((c): c is HTMLElement => c instanceof HTMLElement && c.classList.contains("dv-tab"));
}

/** One strip's fit as it goes: what each read found, for the writes after it. */
interface StripFit {
  strip: HTMLElement;
  tabs: HTMLElement[];
  active: HTMLElement | undefined;
  spans: TabSpan[];
  scrolledBy: number;
  scroll: number;
  tail: number;
}

/** Scrolls the strip to a tab's edge and puts each tab it cannot show whole behind its count. */
export function fitTabs(strip: HTMLElement): void {
  fitStrips([strip]);
}

/**
 * Fits `strips` together. Each strip's reads of its tabs' places need the layout its own writes
 * changed, and a strip's writes change only its own tabs; so every strip is read, then every strip
 * written, in turns, and the page lays out three times for all of them rather than three times for
 * each.
 */
export function fitStrips(strips: readonly HTMLElement[]): void {
  const fits: StripFit[] = [];
  for (const strip of strips) {
    const tabs = tabsOf(strip);
    if (strip.classList.contains("dv-tabs-container-vertical")) {
      for (const tab of tabs) tab.classList.remove(BEHIND);
      strip.style.removeProperty(TAIL);
      continue;
    }
    // An active tab wider than its strip is narrowed to it, its title shortened, so it shows whole
    // beside the count; a tab narrowed before is measured at its own width first.
    for (const tab of strip.querySelectorAll<HTMLElement>(`:scope > .${NARROWED}`)) {
      tab.classList.remove(NARROWED);
      tab.style.removeProperty("max-width");
    }
    fits.push({ strip, tabs, active: tabs.find((t) => t.classList.contains("dv-active-tab")), spans: [], scrolledBy: 0, scroll: 0, tail: 0 });
  }
  const narrowTo = fits.map(({ strip, active }) => {
    const width = strip.clientWidth;
    return active && width > 0 && active.getBoundingClientRect().width > width + EPS ? width : 0;
  });
  fits.forEach(({ active }, i) => {
    if (!active || narrowTo[i] === 0) return;
    active.classList.add(NARROWED);
    active.style.setProperty("max-width", `${narrowTo[i]}px`);
  });
  for (const fit of fits) {
    const { strip, tabs, active } = fit;
    const start = strip.getBoundingClientRect().left - strip.scrollLeft;
    fit.spans = tabs.map((t) => {
      const r = t.getBoundingClientRect();
      return { left: r.left - start, width: r.width, active: t === active };
    });
    fit.scrolledBy = strip.scrollLeft;
    fit.scroll = snappedScroll(fit.scrolledBy, strip.clientWidth, fit.spans);
    const last = fit.spans.at(-1);
    fit.tail = Math.max(0, Math.ceil(fit.scroll + strip.clientWidth - (last ? last.left + last.width : 0)));
  }
  for (const { strip, scrolledBy, scroll, tail } of fits) {
    if (scroll > 0 && tail > 0) strip.style.setProperty(TAIL, `${tail}px`);
    else strip.style.removeProperty(TAIL);
    if (Math.abs(scroll - scrolledBy) > EPS) strip.scrollLeft = scroll;
  }
  // The same test as the library's count, so what is drawn and what is counted agree.
  const whole = fits.map(({ strip, tabs }) => {
    const box = strip.getBoundingClientRect();
    return tabs.map((tab) => {
      const r = tab.getBoundingClientRect();
      return r.left >= box.left && r.right <= box.right;
    });
  });
  fits.forEach(({ tabs, spans }, i) => {
    for (const [j, tab] of tabs.entries()) tab.classList.toggle(BEHIND, !whole[i][j] && !spans[j].active);
  });
}

/** Whether a strip has tabs put behind its count. */
export function hasTabsBehind(strip: Element): boolean {
  return strip.querySelector(`:scope > .${BEHIND}`) !== null;
}

/** A tab strip of the docking library. */
export const STRIP = ".dv-tabs-container";

/** Changes of the layout that move no tab: a pane's parameters, and a title, whose tab's own size says whether it moved. */
const TABS_STAY = new Set(["panelParameters", "panelTitle"]);

/**
 * Keeps every strip of a canvas showing whole tabs: a strip is fitted again when it scrolls (the
 * library scrolls it to its active tab; a recount scrolls it too), when it or one of its tabs changes
 * size (a new title), and all of them after a change of the layout that moves tabs (panes added,
 * moved or closed, groups resized, another tab made active). A pane's new parameters refit nothing:
 * a launching pane sets them as its session starts, and fifty opening at once had every strip of the
 * canvas fitted in every frame.
 */
export class StripFitter {
  private frame = 0;
  private disposed = false;
  // Group sizes set after a layout is loaded come with no change event of the library's.
  private readonly sizes = new ResizeObserver((entries) => {
    const resized = new Set<HTMLElement>();
    for (const { target } of entries) {
      if (!target.isConnected) this.sizes.unobserve(target);
      else if (target instanceof HTMLElement && target.matches(STRIP)) resized.add(target);
      else if (target.parentElement?.matches(STRIP)) resized.add(target.parentElement);
    }
    fitStrips([...resized]);
  });

  constructor(private readonly root: HTMLElement) {
    root.addEventListener("scroll", this.onScroll, { capture: true, passive: true });
  }

  private readonly onScroll = (event: Event): void => {
    if (event.target instanceof HTMLElement && event.target.matches(STRIP)) fitTabs(event.target);
  };

  /** The library's change of the layout, by its reasons: every strip is fitted unless no tab moved. */
  layoutChanged(reasons: ReadonlySet<string>): void {
    if ([...reasons].some((reason) => !TABS_STAY.has(reason))) this.schedule();
  }

  /** Fits every strip once the layout that is under way has been drawn, and follows new strips' and tabs' sizes. */
  schedule(): void {
    if (this.frame || this.disposed) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      const strips = [...this.root.querySelectorAll<HTMLElement>(STRIP)];
      for (const strip of strips) {
        this.sizes.observe(strip);
        for (const tab of tabsOf(strip)) this.sizes.observe(tab);
      }
      fitStrips(strips);
    });
  }

  dispose(): void {
    this.disposed = true;
    cancelAnimationFrame(this.frame);
    this.sizes.disconnect();
    this.root.removeEventListener("scroll", this.onScroll, { capture: true });
  }
}
