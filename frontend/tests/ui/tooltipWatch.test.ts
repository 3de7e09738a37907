import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { checkTooltip, installTooltipWatch, resetTooltipWatch, WATCH_MS } from "../../src/ui/tooltipWatch";

const hidden = vi.fn();
let rect = { left: 10, top: 10, width: 40, height: 20 };
let under: Element | null = null;

beforeAll(() => {
  installTooltipWatch(hidden);
  document.elementFromPoint = () => under;
});
afterEach(() => {
  resetTooltipWatch();
  hidden.mockClear();
  document.body.innerHTML = "";
  rect = { left: 10, top: 10, width: 40, height: 20 };
  vi.useRealTimers();
});

function hover(html: string): { anchor: Element; inner: Element } {
  document.body.innerHTML = html;
  const anchor = document.querySelector("[title]")!;
  anchor.getBoundingClientRect = () => ({ ...rect, right: rect.left + rect.width, bottom: rect.top + rect.height, x: rect.left, y: rect.top, toJSON: () => rect }) as DOMRect;
  const inner = anchor.querySelector("span") ?? anchor;
  under = inner;
  inner.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 20, clientY: 15 }));
  return { anchor, inner };
}

describe("the tooltip watch", () => {
  it("leaves the tooltip of an element that stays under the pointer", () => {
    vi.useFakeTimers();
    hover("<button title='Save'><span>icon</span></button>");
    vi.advanceTimersByTime(WATCH_MS * 5);
    expect(hidden).not.toHaveBeenCalled();
  });

  it.each([
    ["goes away", ({ anchor }: { anchor: Element }) => anchor.remove()],
    ["moves", () => (rect = { ...rect, left: 200 })],
    ["is covered by a dialog", () => {
      const dialog = document.createElement("div");
      dialog.setAttribute("role", "dialog");
      document.body.append(dialog);
      under = dialog;
    }],
  ])("hides it once when its element %s", (_, change) => {
    vi.useFakeTimers();
    const hovered = hover("<div><button title='Save'><span>icon</span></button></div>");
    change(hovered);
    vi.advanceTimersByTime(WATCH_MS);
    expect(hidden).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(WATCH_MS * 5);
    expect(hidden).toHaveBeenCalledTimes(1);
  });

  it("watches nothing over elements without a title, or with an empty one", () => {
    for (const html of ["<button><span>x</span></button>", "<button title=''><span>x</span></button>"]) {
      document.body.innerHTML = html;
      const inner = document.querySelector("span")!;
      inner.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
      inner.parentElement!.remove();
      checkTooltip();
    }
    expect(hidden).not.toHaveBeenCalled();
  });
});

describe("over events of a page that changed under the pointer", () => {
  it("hide the tooltip when the pointer rested, not when it moved on to another element", () => {
    const { anchor } = hover("<div><button title='Save'><span>icon</span></button><p>text</p></div>");
    const other = document.querySelector("p")!;
    other.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 20, clientY: 15 }));
    expect(hidden).toHaveBeenCalledTimes(1);

    resetTooltipWatch();
    hidden.mockClear();
    anchor.querySelector("span")!.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 20, clientY: 15 }));
    other.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 90, clientY: 15 }));
    expect(hidden).not.toHaveBeenCalled();
  });
});
