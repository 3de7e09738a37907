import { api } from "../ipc/api";

// Native tooltips (title attributes) follow the pointer only: one stays on screen when its element
// moves, goes away or a dialog comes over it while the pointer rests, and a menu opened from a
// button leaves the button's tooltip over its first rows. While the pointer is over an element with
// a title, the watch looks a few times a second whether that element is still where it was, still
// under the pointer and outside every open layer, and has the window hide the tooltip once it is not.
// While a menu, popover or dialog is open, only the elements inside it keep their tooltips.

export const WATCH_MS = 200;

interface Watched {
  anchor: Element;
  rect: DOMRect;
}

let watched: Watched | null = null;
let timer: ReturnType<typeof setInterval> | null = null;
let pointer = { x: 0, y: 0 };
let hide: () => void = () => void api.core.windowHideTooltip().catch(() => undefined);

// The window shows a tooltip a moment after the pointer came to rest on its element; when the
// element goes within that moment, the tooltip can come up after the page asked to hide it. So the
// page asks once more after that delay, if the pointer has not moved meanwhile.
export const LATE_SHOW_MS = 700;
let lateHide: ReturnType<typeof setTimeout> | null = null;

function hideNowAndAfterDelay(): void {
  hide();
  if (lateHide !== null) clearTimeout(lateHide);
  // By place, not by event: the page changing under a resting pointer sends it over the new element
  // at the same point, and the window still shows the old element's tooltip then.
  const restingAt = pointer;
  lateHide = setTimeout(() => {
    lateHide = null;
    if (watched === null && pointer.x === restingAt.x && pointer.y === restingAt.y) hide();
  }, LATE_SHOW_MS);
}

// The layers that open over the page: menus, popovers (our own and the docking library's) and dialogs.
const LAYERS = '[role="menu"], [role="dialog"], .dv-popover-anchor > *';

/** Whether a layer is open that the element is not part of, such as the menu its button opened. */
function outsideOpenLayer(anchor: Element): boolean {
  for (const layer of document.querySelectorAll(LAYERS)) {
    if (!layer.contains(anchor) && layer.getClientRects().length > 0) return true;
  }
  return false;
}

function titled(target: EventTarget | null): Element | null {
  const element = target instanceof Element ? target.closest("[title]") : null;
  return element && element.getAttribute("title") ? element : null;
}

function stop(): void {
  watched = null;
  if (timer !== null) clearInterval(timer);
  timer = null;
}

function sameRect(a: DOMRect, b: DOMRect): boolean {
  return Math.abs(a.left - b.left) < 1 && Math.abs(a.top - b.top) < 1 && Math.abs(a.width - b.width) < 1 && Math.abs(a.height - b.height) < 1;
}

function stillShown({ anchor, rect }: Watched): boolean {
  const under = document.elementFromPoint(pointer.x, pointer.y);
  return anchor.isConnected && sameRect(anchor.getBoundingClientRect(), rect) && under !== null && anchor.contains(under) && !outsideOpenLayer(anchor);
}

/**
 * Whether the watched element left, moved, was covered or has a layer open beside it; the window is
 * then asked to hide its tooltip. Hidden, it comes back only when the pointer passes to another text.
 */
export function checkTooltip(): void {
  if (!watched || stillShown(watched)) return;
  stop();
  hideNowAndAfterDelay();
}

function onOver(event: PointerEvent): void {
  // The page moved under a resting pointer (a dialog opened, the element went): the window's tooltip
  // still shows the element that was there.
  const still = watched !== null && event.clientX === pointer.x && event.clientY === pointer.y;
  pointer = { x: event.clientX, y: event.clientY };
  const anchor = titled(event.target);
  if (anchor === watched?.anchor) return;
  stop();
  // Back on a menu's button, or on anything else outside the open menu: its tooltip stays away.
  const besideLayer = anchor !== null && outsideOpenLayer(anchor);
  if (still || besideLayer) hide();
  if (!anchor || besideLayer) return;
  watched = { anchor, rect: anchor.getBoundingClientRect() };
  timer = setInterval(checkTooltip, WATCH_MS);
}

function onMove(event: PointerEvent): void {
  pointer = { x: event.clientX, y: event.clientY };
}

/** A click or a key may open a menu or a dialog or close what the pointer rests on: look at once, after it took effect. */
function onAction(): void {
  if (watched) requestAnimationFrame(checkTooltip);
}

let installed = false;

/** Starts the watch, once; `hider` replaces the window's command in tests. */
export function installTooltipWatch(hider?: () => void): void {
  if (hider) hide = hider;
  if (installed) return;
  installed = true;
  window.addEventListener("pointerover", onOver, true);
  window.addEventListener("pointermove", onMove, { capture: true, passive: true });
  window.addEventListener("keydown", onAction, true);
  window.addEventListener("click", onAction, true);
  document.documentElement.addEventListener("pointerleave", stop);
}

/** For tests: forgets what was watched. */
export function resetTooltipWatch(): void {
  stop();
  if (lateHide !== null) clearTimeout(lateHide);
  lateHide = null;
}
