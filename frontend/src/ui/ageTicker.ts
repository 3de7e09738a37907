import { formatAge, nextAgeChange } from "../base/format";
import { drawAge } from "./ageFace";
import { atWholeSecond, wholeSecondAt } from "./secondGrid";

// Every live duration on the page ("Ready 16s") is a box this ticker draws itself (ageFace, whose
// ticks lay nothing out): no component renders for it. One wake serves them all, on whole seconds of
// the wall clock (secondGrid, with whatever else waits for that second), only at a second in which
// some duration's text changes, so old durations cost nothing between their minutes.
// The texts that change at one second are written one tick region at a time (`data-tick-region`:
// the side bars and the canvas, each a layout boundary), a region per frame. A frame whose changes
// lie in one region repaints only them; one with small changes spread over the whole window made
// the web view repaint all of it (WebKitGTK's non-composited drawing paints the bounds of its dirty
// rectangles once they are more than ten). Each region waits REGION_GAP_MS after the one before, which
// puts it in a frame of its own without asking the engine for frames in between: in WebKitGTK each
// frame, even one that draws nothing, costs about as much as a small paint.
// While the page is hidden (a background tab, a minimised window) no text is seen, so none is written
// and no wake is set; the texts are brought current the moment the page shows again.

interface Entry {
  at: number;
  text: string;
}

const entries = new Map<HTMLElement, Entry>();
let cancel: (() => void) | null = null;
let due = Number.POSITIVE_INFINITY;
let parked = false;

function schedule(at: number): void {
  if (document.hidden) return park();
  if (at >= due) return;
  cancel?.();
  due = at;
  cancel = atWholeSecond(at, () => tick(at));
}

function park(): void {
  if (parked) return;
  parked = true;
  document.addEventListener("visibilitychange", shown);
}

function unpark(): void {
  if (!parked) return;
  parked = false;
  document.removeEventListener("visibilitychange", shown);
}

function shown(): void {
  if (document.hidden) return;
  unpark();
  tick(Date.now());
}

function tick(at: number): void {
  cancel = null;
  due = Number.POSITIVE_INFINITY;
  if (document.hidden) return park();
  // A timer may fire a little early: read no earlier than the second it was meant for.
  const now = Math.max(Date.now(), at);
  let next = Number.POSITIVE_INFINITY;
  const changed = new Map<Element | null, HTMLElement[]>();
  for (const [box, entry] of entries) {
    const text = formatAge(now - entry.at);
    if (text !== entry.text) {
      entry.text = text;
      const region = box.closest("[data-tick-region]");
      const boxes = changed.get(region);
      if (boxes) boxes.push(box);
      else changed.set(region, [box]);
    }
    next = Math.min(next, nextAgeChange(entry.at, now));
  }
  writeByRegion([...changed.values()]);
  if (entries.size > 0) schedule(wholeSecondAt(next));
}

const REGION_GAP_MS = 50;

/** Draws the first region's texts now and each further one REGION_GAP_MS after the one before. */
function writeByRegion(regions: HTMLElement[][]): void {
  const [first, ...rest] = regions;
  if (!first) return;
  // A duration may have stopped, or ticked again, while it waited: it gets its current text or none.
  for (const box of first) {
    const entry = entries.get(box);
    if (entry) drawAge(box, entry.text);
  }
  if (rest.length > 0) setTimeout(() => writeByRegion(rest), REGION_GAP_MS);
}

/** The text a duration shows now. */
function ageText(at: number, now = Date.now()): string {
  return formatAge(now - at);
}

/** Keeps `box` showing the time since `at`, drawn at once; the returned function stops it. */
export function watchAge(box: HTMLElement, at: number): () => void {
  const now = Date.now();
  const text = ageText(at, now);
  drawAge(box, text);
  entries.set(box, { at, text });
  schedule(wholeSecondAt(nextAgeChange(at, now)));
  return () => {
    if (!entries.delete(box) || entries.size > 0) return;
    unpark();
    if (cancel === null) return;
    cancel();
    cancel = null;
    due = Number.POSITIVE_INFINITY;
  };
}
