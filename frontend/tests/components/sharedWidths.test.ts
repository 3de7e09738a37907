import { describe, expect, it, vi } from "vitest";
import { Terminal } from "@xterm/xterm";
import { SharedWidths } from "../../src/components/sharedWidths";

// The shared measurements reach into the DOM renderer of the xterm.js the page ships: an upgrade that
// moves its width cache must show here rather than as slow-opening panes.
type Renderer = { _widthCache: object };
const renderer = (term: Terminal) => (term as unknown as { _core: { _renderService: { _renderer: { value: Renderer } } } })._core._renderService._renderer.value;
const measureHosts = () => document.querySelectorAll(".xterm-width-cache-measure-container").length;

function open(widths: SharedWidths, options: ConstructorParameters<typeof Terminal>[0] = {}) {
  const host = document.createElement("div");
  document.body.append(host);
  const term = new Terminal(options);
  term.open(host);
  return { term, shared: widths.share(term), close: () => (term.dispose(), host.remove()) };
}

describe("terminals sharing character widths", () => {
  it("terminals of one font measure through one cache, which goes with the last of them", () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    const widths = new SharedWidths();
    const before = measureHosts();
    const a = open(widths, { fontFamily: "monospace", fontSize: 13 });
    const b = open(widths, { fontFamily: "monospace", fontSize: 13 });
    const c = open(widths, { fontFamily: "monospace", fontSize: 20 });
    expect([a.shared, b.shared, c.shared]).toEqual([true, true, true]);
    expect(widths.fonts).toBe(2);
    // Each terminal's own measuring elements are gone; one set per font remains.
    expect(measureHosts() - before).toBe(2);
    const cacheOf = (t: Terminal) => (renderer(t)._widthCache as unknown as { cache: unknown }).cache;
    expect(cacheOf(a.term)).toBe(cacheOf(b.term));
    expect(cacheOf(c.term)).not.toBe(cacheOf(a.term));

    a.close();
    expect(widths.fonts).toBe(2);
    b.close();
    expect(widths.fonts).toBe(1);
    c.close();
    expect(widths.fonts).toBe(0);
    expect(measureHosts()).toBe(before);
    vi.unstubAllGlobals();
  });

  it("a font change moves the terminal to the cache of its new font", () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    const widths = new SharedWidths();
    const a = open(widths, { fontSize: 13 });
    const b = open(widths, { fontSize: 13 });
    b.term.options.fontSize = 16;
    expect(widths.fonts).toBe(2);
    a.term.options.fontSize = 16;
    expect(widths.fonts).toBe(1);
    a.close();
    b.close();
    expect(widths.fonts).toBe(0);
    vi.unstubAllGlobals();
  });

  it("a terminal opened after the first of its font takes its widths from the shared cache instead of measuring in its own", () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    // Each measurement lays the page out: the terminal a measuring element is in (null for a shared
    // one) is recorded as its width is read.
    const reads: (Element | null)[] = [];
    const offsetWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetWidth")!;
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", {
      configurable: true,
      get(this: HTMLElement) {
        if (!this.closest(".xterm-width-cache-measure-container")) return offsetWidth.get!.call(this);
        reads.push(this.closest(".xterm"));
        return 8 * (this.textContent?.length ?? 0);
      },
    });
    try {
      const widths = new SharedWidths();
      const inOwn = (t: Terminal) => reads.filter((el) => el === t.element).length;
      const a = open(widths, { fontFamily: "monospace", fontSize: 13 });
      // The first of a font has no shared cache to ask while its renderer is made.
      expect(inOwn(a.term)).toBeGreaterThan(0);
      const b = open(widths, { fontFamily: "monospace", fontSize: 13 });
      const c = open(widths, { fontFamily: "monospace", fontSize: 13 });
      expect([inOwn(b.term), inOwn(c.term)]).toEqual([0, 0]);
      // The shared cache measured the character once for all of them.
      expect(reads.filter((el) => el === null)).toHaveLength(1);
      // Another font is measured on its own.
      const d = open(widths, { fontFamily: "monospace", fontSize: 20 });
      expect(inOwn(d.term)).toBeGreaterThan(0);
      for (const t of [a, b, c, d]) t.close();
    } finally {
      Object.defineProperty(HTMLElement.prototype, "offsetWidth", offsetWidth);
      vi.unstubAllGlobals();
    }
  });

  it("leaves an emulator without a reachable DOM renderer alone", () => {
    expect(new SharedWidths().share({} as Terminal)).toBe(false);
  });
});
