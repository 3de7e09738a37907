import { formatAge, nextAgeChange } from "../base/format";
import { atWholeSecond, wholeSecondAt } from "./secondGrid";

// Every live duration on the page ("Ready 16s") is a text node this ticker writes itself: no
// component renders for it. One wake serves them all, on whole seconds of the wall clock (secondGrid,
// with whatever else waits for that second), only at a second in which some duration's text changes,
// so young durations change together in one task and old ones cost nothing between their minutes.

interface Entry {
  at: number;
  text: string;
}

const entries = new Map<Text, Entry>();
let cancel: (() => void) | null = null;
let due = Number.POSITIVE_INFINITY;

function schedule(at: number): void {
  if (at >= due) return;
  cancel?.();
  due = at;
  cancel = atWholeSecond(at, tick);
}

function tick(): void {
  // A timer may fire a little early: read no earlier than the second it was meant for.
  const now = Math.max(Date.now(), due);
  cancel = null;
  due = Number.POSITIVE_INFINITY;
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
    if (!entries.delete(node) || entries.size > 0 || cancel === null) return;
    cancel();
    cancel = null;
    due = Number.POSITIVE_INFINITY;
  };
}
