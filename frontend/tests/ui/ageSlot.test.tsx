import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIXED_CLASS, shapeOf } from "../../src/ui/ageSlot";
import { Since } from "../../src/ui/useNow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const NOW = 1_700_000_000_000;

// The page's resize observer, answered by hand with the size a layout would give.
class FakeObserver {
  static all: FakeObserver[] = [];
  readonly watched = new Set<Element>();
  constructor(private readonly callback: ResizeObserverCallback) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  disconnect() {
    this.watched.clear();
  }
  /** A layout in which every watched box has the given size. */
  static layout(width: number, height: number) {
    for (const o of FakeObserver.all) {
      const entries = [...o.watched].map((target) => ({ target, borderBoxSize: [{ inlineSize: width, blockSize: height }], contentRect: { width, height } }) as unknown as ResizeObserverEntry);
      if (entries.length) o.callback(entries, o as unknown as ResizeObserver);
    }
  }
  static watching(el: Element) {
    return FakeObserver.all.some((o) => o.watched.has(el));
  }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: NOW });
  vi.stubGlobal("ResizeObserver", FakeObserver);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function mount(ageMs: number) {
  const host = document.createElement("div");
  host.style.fontSize = "10px";
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(<Since at={NOW - ageMs} />));
  const box = host.querySelector<HTMLElement>(".zv-since")!;
  const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
  const state = () => ({ text: box.textContent, fixed: box.classList.contains(FIXED_CLASS), width: box.style.width, height: box.style.height, watched: FakeObserver.watching(box) });
  return { root, box, advance, state, done: () => (act(() => root.unmount()), host.remove()) };
}

describe("a live duration's box", () => {
  it("is fixed at its laid-out size while its text keeps its shape, and freed when the shape changes", async () => {
    const { advance, state, done } = mount(7_000);
    expect(state()).toEqual({ text: "7s", fixed: false, width: "", height: "", watched: true });
    FakeObserver.layout(15, 16);
    expect(state()).toEqual({ text: "7s", fixed: true, width: "1.5em", height: "1.6em", watched: false });

    // "8s", "9s": same shape, the box stays as it is.
    await advance(2000);
    expect(state()).toEqual({ text: "9s", fixed: true, width: "1.5em", height: "1.6em", watched: false });

    // "10s" is wider: freed to take its size, then fixed there.
    await advance(1000);
    expect(state()).toEqual({ text: "10s", fixed: false, width: "", height: "", watched: true });
    FakeObserver.layout(21.4, 16);
    expect(state()).toMatchObject({ text: "10s", fixed: true, width: "2.14em" });

    // The minute: "1m" is a new shape again.
    await advance(50_000);
    expect(state()).toMatchObject({ text: "1m", fixed: false, watched: true });
    done();
  });

  it("stays free while it is not shown, and is fixed once it is laid out with a size", async () => {
    const { state, done } = mount(3_000);
    FakeObserver.layout(0, 0);
    expect(state()).toMatchObject({ fixed: false, watched: true });
    FakeObserver.layout(12, 16);
    expect(state()).toMatchObject({ fixed: true, watched: false });
    done();
  });

  it("is no longer watched once it goes", () => {
    const { box, done } = mount(3_000);
    expect(FakeObserver.watching(box)).toBe(true);
    done();
    expect(FakeObserver.watching(box)).toBe(false);
  });

  it("a shape is the text with its digits alike", () => {
    expect(["9s", "12s", "47s", "1m", "59m", "1h 5m", "12h 30m"].map(shapeOf)).toEqual(["0s", "00s", "00s", "0m", "00m", "0h 0m", "00h 00m"]);
  });
});
