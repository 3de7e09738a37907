import { api } from "../ipc/api";

// Native tooltips (title attributes) follow the pointer only: one stays on screen when its element
// moves, goes away or a dialog comes over it while the pointer rests. While the pointer is over an
// element with a title, the watch looks a few times a second whether that element is still where
// it was and still under the pointer, and has the window hide the tooltip once it is not.

export const WATCH_MS = 200;

interface Watched {
  anchor: Element;
  rect: DOMRect;
}

let watched: Watched | null = null;
let timer: ReturnType<typeof setInterval> | null = null;
let pointer = { x: 0, y: 0 };
let hide: () => void = () => void api.core.windowHideTooltip().catch(() => undefined);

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

/** Whether the watched element left, moved or was covered; the window is then asked to hide its tooltip. */
export function checkTooltip(): void {
  if (!watched) return;
  const { anchor, rect } = watched;
  const under = document.elementFromPoint(pointer.x, pointer.y);
  if (anchor.isConnected && sameRect(anchor.getBoundingClientRect(), rect) && under !== null && anchor.contains(under)) return;
  stop();
  hide();
}

function onOver(event: PointerEvent): void {
  // The page moved under a resting pointer (a dialog opened, the element went): the window's tooltip
  // still shows the element that was there.
  const still = watched !== null && event.clientX === pointer.x && event.clientY === pointer.y;
  pointer = { x: event.clientX, y: event.clientY };
  const anchor = titled(event.target);
  if (anchor === watched?.anchor) return;
  stop();
  if (still) hide();
  if (!anchor) return;
  watched = { anchor, rect: anchor.getBoundingClientRect() };
  timer = setInterval(checkTooltip, WATCH_MS);
}

function onMove(event: PointerEvent): void {
  pointer = { x: event.clientX, y: event.clientY };
}

/** A key may open a dialog or close what the pointer rests on: look at once, after it took effect. */
function onKey(): void {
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
  window.addEventListener("keydown", onKey, true);
  document.documentElement.addEventListener("pointerleave", stop);
}

/** For tests: forgets what was watched. */
export function resetTooltipWatch(): void {
  stop();
}
