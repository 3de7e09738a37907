import { formatAge, nextAgeChange } from "../base/format";
import { atWholeSecond, wholeSecondAt } from "./secondGrid";

// Every live duration on the page ("Ready 16s") is a text node this ticker writes itself: no
// component renders for it. One wake serves them all, on whole seconds of the wall clock (secondGrid,
// with whatever else waits for that second), only at a second in which some duration's text changes,
// so young durations change together in one task and old ones cost nothing between their minutes.
// While the page is hidden (a background tab, a minimised window) no text is seen, so none is written
// and no wake is set; the texts are brought current the moment the page shows again.

interface Entry {
  at: number;
  text: string;
}

const entries = new Map<Text, Entry>();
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
  for (const [node, entry] of entries) {
    const text = formatAge(now - entry.at);
    if (text !== entry.text) {
      entry.text = text;
      node.data = text;
    }
    next = Math.min(next, nextAgeChange(entry.at, now));
  }
  if (entries.size > 0) schedule(wholeSecondAt(next));
}

/** The text a duration shows now; the ticker keeps `node` at it from then on until the returned stop. */
export function ageText(at: number, now = Date.now()): string {
  return formatAge(now - at);
}

/** Keeps the text of `node` at the time since `at`; the returned function stops it. */
export function watchAge(node: Text, at: number): () => void {
  const now = Date.now();
  const text = ageText(at, now);
  if (node.data !== text) node.data = text;
  entries.set(node, { at, text });
  schedule(wholeSecondAt(nextAgeChange(at, now)));
  return () => {
    if (!entries.delete(node) || entries.size > 0) return;
    unpark();
    if (cancel === null) return;
    cancel();
    cancel = null;
    due = Number.POSITIVE_INFINITY;
  };
}
