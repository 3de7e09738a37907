import { describe, expect, it, vi } from "vitest";
import { BEHIND, fitTabs, snappedScroll, StripFitter, TAIL, type TabSpan } from "../../src/dock/tabFit";

// Three tabs of 120 px in a strip 300 px wide: the strip can scroll up to 60 px.
const spans = (active: number): TabSpan[] => [0, 1, 2].map((i) => ({ left: i * 120, width: 120, active: i === active }));

describe("the strip's scroll", () => {
  it.each([
    ["left at a tab's edge", 0, 0, 0],
    ["at a tab's edge further on", 120, 2, 120],
    ["cut into the first tab, the active one still fits: back to the first's edge", 30, 1, 0],
    ["cut into the first tab, the active last one would not fit: past it", 30, 2, 120],
    ["a fraction of a pixel into the first tab: back to its edge", 0.4, 1, 0],
    ["at the start with the active last tab out of sight (a restored strip): to it, past the cut one", 0, 2, 120],
    ["past the active first tab: back to it", 200, 0, 0],
  ])("%s", (_, scroll, active, expected) => {
    expect(snappedScroll(scroll, 300, spans(active))).toBe(expected);
  });

  it("scrolls by whole pixels to at most a tab's fractional edge, so that tab shows whole", () => {
    // The library scrolled to the active tab's rounded place, a fraction of a pixel past its edge.
    const tabs = [{ left: 0, width: 119.6, active: false }, { left: 119.6, width: 120.4, active: true }];
    expect(snappedScroll(120, 200, tabs)).toBe(119);
  });
});

describe("fitting a strip's tabs", () => {
  /**
   * A strip `width` px wide at x = 100 holding tabs of 120 px, scrolled by `scroll`; `read` is told
   * of every read of a place or size, `wrote` of every scroll.
   */
  function strip(
    scroll: number,
    active: number,
    { count = 3, vertical = false, width = 300, read = () => undefined, wrote = () => undefined }: { count?: number; vertical?: boolean; width?: number; read?: () => void; wrote?: () => void } = {},
  ): { strip: HTMLElement; tabs: HTMLElement[] } {
    const el = document.createElement("div");
    el.className = vertical ? "dv-tabs-container dv-tabs-container-vertical" : "dv-tabs-container";
    let scrolled = scroll;
    Object.defineProperties(el, {
      clientWidth: { get: () => (read(), width) },
      scrollWidth: { value: count * 120 },
      scrollLeft: { get: () => (read(), scrolled), set: (v: number) => (wrote(), (scrolled = v)) },
    });
    el.getBoundingClientRect = () => (read(), DOMRect.fromRect({ x: 100, y: 0, width, height: 30 }));
    const tabs = Array.from({ length: count }, (_, i) => {
      const tab = document.createElement("div");
      tab.className = i === active ? "dv-tab dv-active-tab" : "dv-tab";
      tab.getBoundingClientRect = () => (read(), DOMRect.fromRect({ x: 100 + i * 120 - scrolled, y: 0, width: 120, height: 30 }));
      el.append(tab);
      return tab;
    });
    // A count in the strip's header is not a tab.
    el.append(Object.assign(document.createElement("div"), { className: "dv-tabs-overflow-dropdown-root" }));
    return { strip: el, tabs };
  }
  const behind = (tabs: HTMLElement[]) => tabs.map((t) => t.classList.contains(BEHIND));

  it("puts the tab cut at the strip's right edge behind the count, and takes it back once it shows whole", () => {
    const { strip: el, tabs } = strip(0, 0);
    fitTabs(el);
    expect(behind(tabs)).toEqual([false, false, true]);
    // The last tab becomes the active one and the library scrolls the strip to its end.
    tabs[0].classList.remove("dv-active-tab");
    tabs[2].classList.add("dv-active-tab");
    el.scrollLeft = 60;
    fitTabs(el);
    // Scrolled past the first tab, with a tail that lets it: the gap comes before the count.
    expect(el.scrollLeft).toBe(120);
    expect(el.style.getPropertyValue(TAIL)).toBe("60px");
    expect(behind(tabs)).toEqual([true, false, false]);
    // The first tab active again: back to the start, without the tail.
    tabs[2].classList.remove("dv-active-tab");
    tabs[0].classList.add("dv-active-tab");
    el.scrollLeft = 0;
    fitTabs(el);
    expect(el.style.getPropertyValue(TAIL)).toBe("");
    expect(behind(tabs)).toEqual([false, false, true]);
  });

  it("moves a strip scrolled into a tab to that tab's edge before it decides what shows", () => {
    const { strip: el, tabs } = strip(30, 1);
    fitTabs(el);
    expect(el.scrollLeft).toBe(0);
    expect(behind(tabs)).toEqual([false, false, true]);
  });

  it("always shows the active tab: a restored strip that starts before it is scrolled to it, a tab wider than its strip is narrowed to it", () => {
    const restored = strip(0, 2);
    fitTabs(restored.strip);
    expect(restored.strip.scrollLeft).toBe(120);
    expect(behind(restored.tabs)).toEqual([true, false, false]);
    const narrow = strip(0, 1, { width: 100 });
    fitTabs(narrow.strip);
    expect(narrow.tabs[1].style.maxWidth).toBe("100px");
    expect(narrow.strip.scrollLeft).toBe(120);
    expect(behind(narrow.tabs)).toEqual([true, false, true]);
    // In a strip wide enough, the tab narrowed before takes its own width again.
    const wide = strip(0, 1);
    wide.tabs[1].classList.add("zv-tab-narrowed");
    wide.tabs[1].style.maxWidth = "100px";
    fitTabs(wide.strip);
    expect(wide.tabs[1].style.maxWidth).toBe("");
    expect(wide.tabs[1].classList.contains("zv-tab-narrowed")).toBe(false);
  });

  /** The page model lays nothing out: the size observer is recorded, and the test reports sizes. */
  function stubSizeObserver(): { reportSizes: (targets: Element[]) => void } {
    const stub = { reportSizes: (_targets: Element[]): void => undefined };
    const observed = new Set<Element>();
    vi.stubGlobal("ResizeObserver", class {
      constructor(callback: (entries: { target: Element }[]) => void) {
        stub.reportSizes = (targets) => callback(targets.filter((t) => observed.has(t)).map((target) => ({ target })));
      }
      observe(element: Element) { observed.add(element); }
      unobserve(element: Element) { observed.delete(element); }
      disconnect() { observed.clear(); }
    });
    return stub;
  }

  it("is done by the canvas's fitter when a strip scrolls, changes size and, once drawn, after a change of the layout; not after it is disposed", () => {
    vi.useFakeTimers();
    const sizes = stubSizeObserver();
    const root = document.body.appendChild(document.createElement("div"));
    const scrolled = strip(0, 0);
    const laidOut = strip(0, 0);
    root.append(scrolled.strip, laidOut.strip);
    const fitter = new StripFitter(root);
    scrolled.strip.dispatchEvent(new Event("scroll"));
    expect(behind(scrolled.tabs)).toEqual([false, false, true]);
    expect(behind(laidOut.tabs)).toEqual([false, false, false]);
    fitter.schedule();
    fitter.schedule();
    expect(behind(laidOut.tabs)).toEqual([false, false, false]);
    vi.advanceTimersToNextFrame();
    expect(behind(laidOut.tabs)).toEqual([false, false, true]);
    // A strip seen in that pass is fitted again when its size changes.
    laidOut.tabs[2].classList.remove(BEHIND);
    sizes.reportSizes([laidOut.strip]);
    expect(behind(laidOut.tabs)).toEqual([false, false, true]);
    fitter.dispose();
    const late = strip(0, 0);
    root.append(late.strip);
    late.strip.dispatchEvent(new Event("scroll"));
    fitter.schedule();
    vi.advanceTimersToNextFrame();
    expect(behind(late.tabs)).toEqual([false, false, false]);
    root.remove();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("refits after a change of the layout that moves tabs; after a new title only the strip whose tab changed size, and after new parameters none", () => {
    vi.useFakeTimers();
    const sizes = stubSizeObserver();
    const root = document.body.appendChild(document.createElement("div"));
    const [retitled, other] = [strip(0, 0), strip(0, 0)];
    root.append(retitled.strip, other.strip);
    const fitter = new StripFitter(root);
    const unfit = () => [retitled, other].forEach((s) => s.tabs[2].classList.remove(BEHIND));
    const fitted = () => [retitled, other].map((s) => behind(s.tabs)[2]);
    fitter.layoutChanged(new Set(["structure"]));
    vi.advanceTimersToNextFrame();
    expect(fitted()).toEqual([true, true]);
    // Neither parameters nor a title move a tab by themselves: no frame fits every strip.
    for (const reasons of [["panelParameters"], ["panelTitle"], ["panelParameters", "panelTitle"]]) {
      unfit();
      fitter.layoutChanged(new Set(reasons));
      vi.advanceTimersToNextFrame();
      expect(fitted()).toEqual([false, false]);
    }
    // A title that changes its tab's size refits that tab's strip alone.
    sizes.reportSizes([retitled.tabs[1]]);
    expect(fitted()).toEqual([true, false]);
    // Any other reason beside them fits every strip.
    unfit();
    fitter.layoutChanged(new Set(["panelTitle", "activePanel"]));
    vi.advanceTimersToNextFrame();
    expect(fitted()).toEqual([true, true]);
    fitter.dispose();
    root.remove();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("fits all the canvas's strips with a few layouts of the page, not a few for each strip", () => {
    vi.useFakeTimers();
    const sizes = stubSizeObserver();
    // A read of a place or size after a write lays the page out.
    let dirty = false;
    let layouts = 0;
    const read = () => {
      if (dirty) layouts += 1;
      dirty = false;
    };
    const wrote = () => (dirty = true);
    for (const [proto, names] of [[DOMTokenList.prototype, ["add", "remove", "toggle"]], [CSSStyleDeclaration.prototype, ["setProperty", "removeProperty"]]] as const) {
      for (const name of names) {
        const original = (proto as unknown as Record<string, (...args: unknown[]) => unknown>)[name];
        vi.spyOn(proto as unknown as Record<string, (...args: unknown[]) => unknown>, name).mockImplementation(function (this: unknown, ...args: unknown[]) {
          wrote();
          return original.apply(this, args);
        });
      }
    }
    const root = document.body.appendChild(document.createElement("div"));
    // Strips of each kind: the first tab active, the last (scrolled to), and one narrower than its tab.
    const strips = Array.from({ length: 12 }, (_, i) => strip(0, i % 3 === 1 ? 2 : i % 3 === 2 ? 1 : 0, { width: i % 3 === 2 ? 100 : 300, read, wrote }));
    for (const s of strips) root.append(s.strip);
    const fitter = new StripFitter(root);
    fitter.schedule();
    vi.advanceTimersToNextFrame();
    expect(layouts).toBeLessThanOrEqual(3);
    // Each strip fitted as it is when fitted alone.
    expect(strips.map((s) => behind(s.tabs))).toEqual(strips.map((_, i) => [[false, false, true], [true, false, false], [true, false, true]][i % 3]));
    expect(strips.map((s) => s.strip.scrollLeft)).toEqual(strips.map((_, i) => [0, 120, 120][i % 3]));
    // A change of size of several strips at once is fitted the same way.
    layouts = 0;
    sizes.reportSizes(strips.map((s) => s.strip));
    expect(layouts).toBeLessThanOrEqual(3);
    fitter.dispose();
    root.remove();
    vi.restoreAllMocks();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("leaves the tabs of a vertical strip alone, and clears what an earlier fit put behind", () => {
    const { strip: el, tabs } = strip(0, 0, { vertical: true });
    tabs[2].classList.add(BEHIND);
    fitTabs(el);
    expect(behind(tabs)).toEqual([false, false, false]);
  });
});
