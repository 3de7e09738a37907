import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shownText } from "../../src/ui/ageFace";
import { watchAge } from "../../src/ui/ageTicker";

// On a whole second of the wall clock, as the ticker's wakes are.
const NOW = 1_700_000_000_000;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: NOW });
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

/** A duration's box inside `region` (an element with `data-tick-region`, or none). */
function duration(region: Element | null, startedMs: number) {
  const box = document.createElement("span");
  (region ?? document.body).append(box);
  return { shown: () => shownText(box), stop: watchAge(box, startedMs) };
}

function region(): Element {
  const element = document.createElement("div");
  element.dataset.tickRegion = "";
  document.body.append(element);
  return element;
}

describe("live durations by tick region", () => {
  it("writes one region's texts at a time, each region a frame's gap after the one before", async () => {
    const [left, right] = [region(), region()];
    const a = duration(left, NOW - 5_000);
    const b = duration(left, NOW - 9_000);
    const c = duration(right, NOW - 20_000);
    const d = duration(null, NOW - 30_000);
    expect([a, b, c, d].map((x) => x.shown())).toEqual(["5s", "9s", "20s", "30s"]);

    await vi.advanceTimersByTimeAsync(1000);
    // The first region at the second, in one task.
    expect([a, b, c, d].map((x) => x.shown())).toEqual(["6s", "10s", "20s", "30s"]);
    await vi.advanceTimersByTimeAsync(30);
    expect(c.shown()).toBe("20s");
    await vi.advanceTimersByTimeAsync(20);
    expect([c.shown(), d.shown()]).toEqual(["21s", "30s"]);
    await vi.advanceTimersByTimeAsync(50);
    expect(d.shown()).toBe("31s");
    // Nothing more is due before the next second.
    await vi.advanceTimersByTimeAsync(800);
    expect([a, b, c, d].map((x) => x.shown())).toEqual(["6s", "10s", "21s", "31s"]);
    [a, b, c, d].forEach((x) => x.stop());
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a text stopped while its region waits is not written, and the others still are", async () => {
    const [left, right] = [region(), region()];
    const a = duration(left, NOW - 5_000);
    const b = duration(right, NOW - 40_000);
    const c = duration(right, NOW - 50_000);
    await vi.advanceTimersByTimeAsync(1000);
    expect(a.shown()).toBe("6s");
    c.stop();
    await vi.advanceTimersByTimeAsync(50);
    expect(b.shown()).toBe("41s");
    expect(c.shown()).toBe("50s");
    a.stop();
    b.stop();
  });
});
