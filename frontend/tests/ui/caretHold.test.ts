import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Every hold the window is asked for, in order.
const windowHolds = vi.hoisted(() => [] as boolean[]);
vi.mock("../../src/ipc/api", () => ({
  api: { core: { windowHoldCaret: async ({ held }: { held: boolean }) => void windowHolds.push(held) } },
}));
import { CARET_REST_MS, UNSEEN_CARET_ATTRIBUTE, installCaretRest } from "../../src/ui/caretRest";
import { STEADY_CARET_CLASS } from "../../src/ui/steadyCaret";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
});
afterEach(() => vi.useRealTimers());

const key = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }));

describe("the window's hold on a caret no one sees", () => {
  it("is asked only while such a field has the keyboard at rest, and taken back at the next wake", () => {
    installCaretRest();
    const composer = document.body.appendChild(document.createElement("textarea"));
    composer.style.caretColor = "rgb(0, 0, 0)";
    const terminalInput = document.body.appendChild(document.createElement("textarea"));
    terminalInput.setAttribute(UNSEEN_CARET_ATTRIBUTE, "");

    // Without a layout (jsdom) no still caret can stand in for the composer's: it keeps blinking,
    // and the window is not asked.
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
    composer.remove();
    terminalInput.remove();
  });
});

// jsdom lays nothing out: every element gets the same made-up box, the field's caret a line 16 px high.
function fakeLayout(): () => void {
  const fake: Record<string, PropertyDescriptor> = {
    offsetParent: { get: () => document.body, configurable: true },
    offsetLeft: { get: () => 4, configurable: true },
    offsetTop: { get: () => 2, configurable: true },
    offsetHeight: { get: () => 16, configurable: true },
    clientWidth: { get: () => 300, configurable: true },
    clientHeight: { get: () => 40, configurable: true },
  };
  const saved = Object.keys(fake).map((name) => [name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name) ?? Object.getOwnPropertyDescriptor(Element.prototype, name)] as const);
  for (const [name, descriptor] of Object.entries(fake)) Object.defineProperty(HTMLElement.prototype, name, descriptor);
  return () => {
    for (const [name, descriptor] of saved) {
      if (descriptor) Object.defineProperty(HTMLElement.prototype, name, descriptor);
      else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
    }
  };
}

describe("a caret the user sees, at rest", () => {
  it("stands still beside its field in the field's caret colour while the window holds the blink, and goes at the next wake", () => {
    const restoreLayout = fakeLayout();
    try {
      installCaretRest();
      windowHolds.length = 0;
      const box = document.body.appendChild(document.createElement("div"));
      const composer = box.appendChild(document.createElement("textarea"));
      composer.style.caretColor = "rgb(10, 20, 30)";
      composer.value = "hello";
      composer.focus();
      composer.setSelectionRange(5, 5);
      key();
      vi.advanceTimersByTime(CARET_REST_MS);

      const mark = composer.nextElementSibling as HTMLElement | null;
      expect(mark?.getAttribute("aria-hidden")).toBe("true");
      expect(mark?.style.position).toBe("absolute");
      expect(mark?.style.background).toBe("rgb(10, 20, 30)");
      expect(mark?.style.height).toBe("16px");
      expect(composer.classList.contains(STEADY_CARET_CLASS)).toBe(true);
      expect(windowHolds).toEqual([true]);
      // Nothing is left behind of the measuring copy.
      expect(document.body.children.length).toBe(1);

      key();
      expect(composer.nextElementSibling).toBeNull();
      expect(composer.classList.contains(STEADY_CARET_CLASS)).toBe(false);
      expect(windowHolds).toEqual([true, false]);

      // A selection shows no caret to stand in for, and nothing is held; nor is a read-only field.
      composer.setSelectionRange(0, 3);
      vi.advanceTimersByTime(CARET_REST_MS);
      expect(composer.nextElementSibling).toBeNull();
      key();
      composer.setSelectionRange(2, 2);
      composer.readOnly = true;
      vi.advanceTimersByTime(CARET_REST_MS);
      expect(composer.nextElementSibling).toBeNull();
      expect(windowHolds).toEqual([true, false]);
      box.remove();
    } finally {
      restoreLayout();
    }
  });
});

describe("a caret drawn in no colour", () => {
  it("is held at rest without a caret standing in for it", () => {
    installCaretRest();
    windowHolds.length = 0;
    const editorInput = document.body.appendChild(document.createElement("textarea"));
    editorInput.style.color = "transparent";
    editorInput.focus();
    vi.advanceTimersByTime(CARET_REST_MS);
    expect(windowHolds).toEqual([true]);
    expect(editorInput.nextElementSibling).toBeNull();
    key();
    expect(windowHolds).toEqual([true, false]);
    editorInput.remove();
  });
});
