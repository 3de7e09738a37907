import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { watchAge } from "../../src/ui/ageTicker";

// On a whole second of the wall clock, as the ticker's wakes are.
const NOW = 1_700_000_000_000;

let frames: FrameRequestCallback[] = [];
/** Runs the callbacks of the frame about to be drawn; those they ask for wait for the next one. */
const drawFrame = () => frames.splice(0).forEach((run) => run(0));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: NOW });
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  document.body.replaceChildren();
});

/** A duration's text node inside `region` (an element with `data-tick-region`, or none). */
function duration(region: Element | null, startedMs: number) {
  const box = document.createElement("span");
  const node = new Text();
  box.append(node);
  (region ?? document.body).append(box);
  return { node, stop: watchAge(node, startedMs) };
}

function region(): Element {
  const element = document.createElement("div");
  element.dataset.tickRegion = "";
  document.body.append(element);
  return element;
}

describe("live durations by tick region", () => {
  it("writes one region's texts per frame, in one task for each region", async () => {
    const [left, right] = [region(), region()];
    const a = duration(left, NOW - 5_000);
    const b = duration(left, NOW - 9_000);
    const c = duration(right, NOW - 20_000);
    const d = duration(null, NOW - 30_000);
    expect([a, b, c, d].map((x) => x.node.data)).toEqual(["5s", "9s", "20s", "30s"]);

    await vi.advanceTimersByTimeAsync(1000);
    // The first region at the second, the others each two frames after the one before.
    expect([a, b, c, d].map((x) => x.node.data)).toEqual(["6s", "10s", "20s", "30s"]);
    drawFrame();
    expect(c.node.data).toBe("20s");
    drawFrame();
    expect([c.node.data, d.node.data]).toEqual(["21s", "30s"]);
    drawFrame();
    drawFrame();
    expect(d.node.data).toBe("31s");
    expect(frames).toEqual([]);
    [a, b, c, d].forEach((x) => x.stop());
  });

  it("a text still waiting for its frame gets its current value, and none once it is stopped", async () => {
    const [left, right] = [region(), region()];
    const a = duration(left, NOW - 5_000);
    const b = duration(right, NOW - 40_000);
    const c = duration(right, NOW - 50_000);
    // No frame is drawn in the next two seconds (a page the engine does not draw).
    await vi.advanceTimersByTimeAsync(2000);
    expect(a.node.data).toBe("7s");
    c.stop();
    expect(b.node.data).toBe("40s");
    // Both seconds' writes for the right side bar come due in the same frame; each writes the text of now.
    drawFrame();
    drawFrame();
    expect(frames).toEqual([]);
    expect(b.node.data).toBe("42s");
    expect(c.node.data).toBe("50s");
    a.stop();
    b.stop();
  });
});
