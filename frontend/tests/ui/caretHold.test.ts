import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Every hold the window is asked for, in order.
const windowHolds = vi.hoisted(() => [] as boolean[]);
vi.mock("../../src/ipc/api", () => ({
  api: { core: { windowHoldCaret: async ({ held }: { held: boolean }) => void windowHolds.push(held) } },
}));
import { CARET_REST_MS, UNSEEN_CARET_ATTRIBUTE, installCaretRest } from "../../src/ui/caretRest";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => vi.useRealTimers());

const key = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));

describe("the window's hold on a caret no one sees", () => {
  it("is asked only while such a field has the keyboard at rest, and taken back at the next wake", () => {
    installCaretRest();
    const composer = document.body.appendChild(document.createElement("textarea"));
    const terminalInput = document.body.appendChild(document.createElement("textarea"));
    terminalInput.setAttribute(UNSEEN_CARET_ATTRIBUTE, "");

    // A caret the user sees keeps blinking: the window is not asked.
    composer.focus();
    vi.advanceTimersByTime(CARET_REST_MS);
    key();
    expect(windowHolds).toEqual([]);

    // The terminal's hidden input: held at rest, let go at the next key (once however many), held
    // again at the next rest.
    terminalInput.focus();
    vi.advanceTimersByTime(CARET_REST_MS - 1);
    expect(windowHolds).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(windowHolds).toEqual([true]);
    key();
    key();
    expect(windowHolds).toEqual([true, false]);
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(windowHolds).toEqual([true, false, true]);

    // The page moves the keyboard to a field whose caret shows: the hold goes at once, and that
    // field's rest asks for none.
    composer.focus();
    expect(windowHolds).toEqual([true, false, true, false]);
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(windowHolds).toEqual([true, false, true, false]);
  });
});
