import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shownText } from "../../src/ui/ageFace";
import { watchAge } from "../../src/ui/ageTicker";
import { atWholeSecond, midSecondAt, untilMidSecond, wholeSecondAt } from "../../src/ui/secondGrid";

// Between two whole seconds of the wall clock.
const NOW = 1_700_000_000_400;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: NOW });
});
afterEach(() => vi.useRealTimers());

describe("the whole-second grid", () => {
  it("rounds up to the wall clock's whole second, and keeps one that is on it", () => {
    expect(wholeSecondAt(NOW)).toBe(NOW + 600);
    expect(wholeSecondAt(NOW + 600)).toBe(NOW + 600);
    expect(wholeSecondAt(NOW + 601)).toBe(NOW + 1600);
  });

  it("puts a reading that waits for the middle of the second between two ticks of a duration", async () => {
    expect(midSecondAt(NOW)).toBe(NOW + 100);
    expect(midSecondAt(NOW + 100)).toBe(NOW + 100);
    expect(midSecondAt(NOW + 101)).toBe(NOW + 1100);
    const box = document.createElement("span");
    const stop = watchAge(box, NOW - 5_400);
    expect(shownText(box)).toBe("5s");
    const landed: string[] = [];
    // Asked just after a tick, it waits out the rest of that second, not the next tick.
    await vi.advanceTimersByTimeAsync(600);
    expect(shownText(box)).toBe("6s");
    void untilMidSecond().then(() => landed.push(`${Date.now() - NOW} ${shownText(box)}`));
    await vi.advanceTimersByTimeAsync(1000);
    expect(landed).toEqual(["1100 6s"]);
    expect(shownText(box)).toBe("7s");
    stop();
  });

  it("a cancelled call does not run; the timer goes with the last call due at its second", async () => {
    const ran: string[] = [];
    const at = wholeSecondAt(NOW);
    const cancelA = atWholeSecond(at, () => ran.push("a"));
    const cancelB = atWholeSecond(at, () => ran.push("b"));
    atWholeSecond(at + 1000, () => ran.push("c"));
    expect(vi.getTimerCount()).toBe(2);
    cancelA();
    cancelA();
    expect(vi.getTimerCount()).toBe(2);
    cancelB();
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(ran).toEqual(["c"]);
    // A second asked for again after its timer went gets a timer of its own, which runs at once.
    atWholeSecond(at + 1000, () => ran.push("d"));
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(0);
    expect(ran).toEqual(["c", "d"]);
  });
});
