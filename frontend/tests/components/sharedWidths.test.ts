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

  it("leaves an emulator without a reachable DOM renderer alone", () => {
    expect(new SharedWidths().share({} as Terminal)).toBe(false);
  });
});
