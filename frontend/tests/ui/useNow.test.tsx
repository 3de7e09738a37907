import { act, Profiler } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shownText } from "../../src/ui/ageFace";
import { Since } from "../../src/ui/useNow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// On a whole second of the wall clock, as the ticker's wakes are; the durations start between seconds.
const NOW = 1_700_000_000_000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: NOW });
});
afterEach(() => vi.useRealTimers());

function mount(agesMs: number[]) {
  const host = document.createElement("div");
  const root = createRoot(host);
  const rendered: string[] = [];
  const draw = (ages: number[]) =>
    act(() =>
      root.render(
        <>
          {ages.map((ms) => (
            <Profiler key={ms} id={String(ms)} onRender={(id) => rendered.push(id)}>
              <b>
                <Since at={NOW - ms} />
              </b>
            </Profiler>
          ))}
        </>,
      ),
    );
  draw(agesMs);
  // What each duration's box shows after each change the ticker makes to it, seen from outside React.
  const writes: string[] = [];
  const observer = new MutationObserver((records) => {
    const boxes = new Set(records.map((r) => (r.target as Element).closest(".zv-since")));
    for (const box of boxes) if (box) writes.push(shownText(box));
  });
  observer.observe(host, { subtree: true, childList: true, attributes: true, characterData: true });
  const texts = () => [...host.querySelectorAll("b")].map((b) => shownText(b.querySelector(".zv-since")!));
  const advance = async (ms: number) => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ms);
    });
    await Promise.resolve();
  };
  return { root, rendered, writes, texts, advance, draw };
}

describe("live durations", () => {
  it("young ones change together on one timer, without a render; old ones write only at their minute", async () => {
    const { root, rendered, writes, texts, advance } = mount([5_300, 65_000, 125_900, 3_605_000, 7_000, 9_600]);
    expect(texts()).toEqual(["5s", "1m", "2m", "1h 0m", "7s", "9s"]);
    expect(vi.getTimerCount()).toBe(1);

    rendered.length = 0;
    await advance(1000);
    expect(texts()).toEqual(["6s", "1m", "2m", "1h 0m", "8s", "10s"]);
    expect(rendered).toEqual([]);
    expect(writes.sort()).toEqual(["10s", "6s", "8s"]);

    // Past a minute for the youngest, every text is in minutes; between minutes nothing is written.
    await advance(54_000);
    expect(texts()).toEqual(["1m", "2m", "3m", "1h 1m", "1m", "1m"]);
    writes.length = 0;
    await advance(4_000);
    expect(writes).toEqual([]);
    expect(vi.getTimerCount()).toBe(1);

    await advance(56_000);
    expect(texts()).toEqual(["2m", "3m", "4m", "1h 2m", "2m", "2m"]);
    expect(rendered).toEqual([]);

    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a duration that goes stops being written, and a new start is taken up at once", async () => {
    const { root, writes, texts, advance, draw } = mount([2_000, 50_000]);
    draw([50_000]);
    writes.length = 0;
    await advance(1000);
    expect(texts()).toEqual(["51s"]);
    expect(writes).toEqual(["51s"]);

    draw([50_000, -1_000]); // started now
    expect(texts()).toEqual(["51s", "0s"]);
    await advance(1000);
    expect(texts()).toEqual(["52s", "1s"]);
    expect(vi.getTimerCount()).toBe(1);
    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a hidden page writes no duration and keeps no wake; shown again, the texts are current at once", async () => {
    let hidden = false;
    const visibility = vi.spyOn(document, "hidden", "get").mockImplementation(() => hidden);
    const turn = (to: boolean) => {
      hidden = to;
      document.dispatchEvent(new Event("visibilitychange"));
    };
    try {
      const { root, writes, texts, advance } = mount([5_300, 40_000]);
      turn(true);
      // The wake already set runs once and finds the page hidden.
      await advance(1000);
      expect(vi.getTimerCount()).toBe(0);
      writes.length = 0;
      await advance(10_000);
      expect(writes).toEqual([]);
      expect(texts()).toEqual(["5s", "40s"]);

      turn(false);
      expect(texts()).toEqual(["16s", "51s"]);
      expect(vi.getTimerCount()).toBe(1);
      await advance(1000);
      expect(texts()).toEqual(["17s", "52s"]);

      // A duration that starts while the page is hidden is drawn at once, then waits for the page too.
      turn(true);
      act(() => root.unmount());
      // (Its start is 2 s before NOW, which lies 12 s back by now.)
      const later = mount([2_000]);
      expect(later.texts()).toEqual(["14s"]);
      await later.advance(3000);
      expect(vi.getTimerCount()).toBe(0);
      turn(false);
      expect(later.texts()).toEqual(["17s"]);
      act(() => later.root.unmount());
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      visibility.mockRestore();
    }
  });

  it("a render from above leaves the ticking text current, and writes nothing", async () => {
    const { root, writes, texts, advance, draw } = mount([3_000]);
    await advance(2000);
    writes.length = 0;
    draw([3_000]);
    await Promise.resolve();
    expect(texts()).toEqual(["5s"]);
    expect(writes).toEqual([]);
    await advance(1000);
    expect(texts()).toEqual(["6s"]);
    act(() => root.unmount());
  });
});
