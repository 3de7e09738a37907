import { afterEach, describe, expect, it, vi } from "vitest";
import { Terminal } from "@xterm/xterm";

// A pane out of view (a hidden tab, a collapsed group, scrolled away) draws nothing: the emulator the
// page ships pauses its drawing while its screen is not seen and draws its latest screen when it is
// seen again, and the page's output keeps being parsed meanwhile. An upgrade that loses this must
// show here rather than as hidden panes costing frames.

let reports: ((entries: { isIntersecting: boolean; intersectionRatio: number }[]) => void)[] = [];
class FakeIntersections {
  constructor(callback: (entries: { isIntersecting: boolean; intersectionRatio: number }[]) => void) {
    reports.push(callback);
  }
  observe() {}
  disconnect() {}
}
const seen = (visible: boolean) => reports.forEach((report) => report([{ isIntersecting: visible, intersectionRatio: visible ? 1 : 0 }]));
const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));

describe("terminal panes out of view", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    reports = [];
  });

  it("parse their output without drawing it, and draw the latest screen when shown", async () => {
    vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
    vi.stubGlobal("IntersectionObserver", FakeIntersections);
    const host = document.createElement("div");
    document.body.append(host);
    const term = new Terminal({ cols: 20, rows: 4 });
    term.open(host);
    const rows = () => [...host.querySelectorAll(".xterm-rows > div")].map((row) => row.textContent?.trimEnd());
    const renders: number[] = [];
    term.onRender(() => renders.push(1));
    await frame();
    expect(reports.length).toBeGreaterThan(0);

    seen(false);
    // A draw asked for before the pane went out of view may still come.
    await frame();
    renders.length = 0;
    await new Promise<void>((resolve) => term.write("one\r\ntwo\r\nthree", resolve));
    await frame();
    await frame();
    expect(term.buffer.active.getLine(2)?.translateToString(true)).toBe("three");
    expect(renders).toEqual([]);
    expect(rows()).toEqual(["", "", "", ""]);

    seen(true);
    await frame();
    expect(rows()).toEqual(["one", "two", "three", ""]);
    term.dispose();
    host.remove();
  });
});
