import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CARET_REST_CLASS, CARET_REST_MS, installCaretRest } from "../../src/ui/caretRest";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => vi.useRealTimers());

const resting = () => document.documentElement.classList.contains(CARET_REST_CLASS);
const key = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));

describe("the caret at rest", () => {
  it("holds still after a quiet spell, blinks again at the next key, and keeps one timer while the user types", () => {
    installCaretRest();
    vi.advanceTimersByTime(CARET_REST_MS - 1);
    expect(resting()).toBe(false);
    vi.advanceTimersByTime(1);
    expect(resting()).toBe(true);
    // Nothing is left ticking while it rests.
    expect(vi.getTimerCount()).toBe(0);

    key();
    expect(resting()).toBe(false);
    // Typing every few seconds never lets it rest, on a single timer.
    for (let i = 0; i < 10; i++) {
      vi.advanceTimersByTime(CARET_REST_MS / 2);
      key();
      expect(resting()).toBe(false);
      expect(vi.getTimerCount()).toBe(1);
    }
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(resting()).toBe(true);

    // A click or a field taking focus counts as the user being back too.
    window.dispatchEvent(new Event("pointerdown"));
    expect(resting()).toBe(false);
    vi.advanceTimersByTime(CARET_REST_MS);
    document.body.appendChild(document.createElement("input")).dispatchEvent(new FocusEvent("focusin", { bubbles: true }));
    expect(resting()).toBe(false);
  });

  it("tells its watchers the state at once and each change after, until they stop", async () => {
    // A fresh watch: the one above keeps its timer from the clock of its own test.
    vi.resetModules();
    const { installCaretRest, watchCaretRest } = await import("../../src/ui/caretRest");
    installCaretRest();
    key();
    const seen: boolean[] = [];
    const stop = watchCaretRest((now) => seen.push(now));
    vi.advanceTimersByTime(CARET_REST_MS);
    key();
    key();
    stop();
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(seen).toEqual([false, true, false]);
  });
});
