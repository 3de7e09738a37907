import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { checkTooltip, installTooltipWatch, LATE_SHOW_MS, resetTooltipWatch, WATCH_MS } from "../../src/ui/tooltipWatch";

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
  ])("hides it when its element %s, and once more after the window's delay while the pointer rests", (_, change) => {
    vi.useFakeTimers();
    const hovered = hover("<div><button title='Save'><span>icon</span></button></div>");
    change(hovered);
    vi.advanceTimersByTime(WATCH_MS);
    expect(hidden).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(LATE_SHOW_MS);
    expect(hidden).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(LATE_SHOW_MS * 5);
    expect(hidden).toHaveBeenCalledTimes(2);
  });

  it("hides once more after the window's delay when the element that took the gone one's place is under the resting pointer", () => {
    // A banner goes at a click on its button: the pointer, still, is over what came up in its place.
    vi.useFakeTimers();
    const { anchor } = hover("<div><button title='Save'><span>icon</span></button></div>");
    anchor.remove();
    vi.advanceTimersByTime(WATCH_MS);
    expect(hidden).toHaveBeenCalledTimes(1);
    const below = document.body.appendChild(document.createElement("p"));
    under = below;
    below.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 20, clientY: 15 }));
    vi.advanceTimersByTime(LATE_SHOW_MS);
    expect(hidden).toHaveBeenCalledTimes(2);
  });

  it("does not hide again once the pointer moved after its element went", () => {
    vi.useFakeTimers();
    const { anchor } = hover("<div><button title='Save'><span>icon</span></button></div>");
    anchor.remove();
    vi.advanceTimersByTime(WATCH_MS);
    expect(hidden).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new PointerEvent("pointermove", { clientX: 21, clientY: 15 }));
    vi.advanceTimersByTime(LATE_SHOW_MS * 2);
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

describe("a menu, popover or dialog open beside the element", () => {
  /** A layer as the page draws it: a box of its own, outside the element that opened it. */
  function openLayer(html: string): Element {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    const layer = holder.firstElementChild!;
    document.body.append(holder);
    const drawn = layer.matches(".dv-popover-anchor") ? layer.firstElementChild! : layer;
    drawn.getClientRects = () => [{ left: 10, top: 32, width: 160, height: 90 }] as unknown as DOMRectList;
    return layer;
  }

  it.each([
    ["a menu", "<div role='menu'><div role='menuitem'>Claude Code</div></div>"],
    ["a popover", "<div role='dialog' data-zuvo-over-page><button>Opus</button></div>"],
    ["the docking library's popover", "<div class='dv-popover-anchor'><div><div>app.ts</div></div></div>"],
  ])("hides the tooltip of the button that opened %s, and once more after the window's delay, while the pointer stays on the button", (_, html) => {
    vi.useFakeTimers();
    const { anchor } = hover("<button title='New Agent'><span>New Agent</span></button>");
    anchor.addEventListener("click", () => openLayer(html));
    (anchor as HTMLElement).click();
    vi.advanceTimersByTime(20);
    expect(hidden).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(LATE_SHOW_MS);
    expect(hidden).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(WATCH_MS * 10);
    expect(hidden).toHaveBeenCalledTimes(2);
  });

  it("keeps tooltips away from everything outside the open menu, not from the menu's own items", () => {
    const { inner } = hover("<div><button title='New Agent'><span>New Agent</span></button><button title='Settings'><i>gear</i></button></div>");
    const menu = openLayer("<div role='menu'><div role='menuitem' title='Starts Claude Code'><b>Claude Code</b></div></div>");
    checkTooltip();
    expect(hidden).toHaveBeenCalledTimes(1);

    // Into the menu: an item's own tooltip is left alone.
    const item = menu.querySelector("b")!;
    under = item;
    item.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 30, clientY: 40 }));
    checkTooltip();
    expect(hidden).toHaveBeenCalledTimes(1);

    // Back to the button, or on to another one: hidden as the pointer arrives.
    for (const target of [inner, document.querySelector("i")!]) {
      under = target;
      target.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 20, clientY: 15 }));
    }
    expect(hidden).toHaveBeenCalledTimes(3);

    // The menu closed: the button's tooltip may show again.
    menu.remove();
    hidden.mockClear();
    under = inner;
    inner.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, clientX: 22, clientY: 15 }));
    checkTooltip();
    expect(hidden).not.toHaveBeenCalled();
  });

  it("lets a layer that is not drawn (a hidden pane's dialog) leave tooltips alone", () => {
    vi.useFakeTimers();
    hover("<button title='Save'><span>icon</span></button>");
    const layer = document.createElement("div");
    layer.setAttribute("role", "dialog");
    layer.getClientRects = () => [] as unknown as DOMRectList;
    document.body.append(layer);
    vi.advanceTimersByTime(WATCH_MS * 3);
    expect(hidden).not.toHaveBeenCalled();
  });
});
