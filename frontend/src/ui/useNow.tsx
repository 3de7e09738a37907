import { memo, useCallback, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import { watchAge } from "./ageTicker";

// Views that read the time read one shared clock per period, which ticks on the period's
// boundaries, so they all change in the same task. Live durations go further (`Since`).

interface Clock {
  now: number;
  timer: ReturnType<typeof setTimeout> | null;
  listeners: Set<() => void>;
}

const clocks = new Map<number, Clock>();

function clockOf(intervalMs: number): Clock {
  let clock = clocks.get(intervalMs);
  if (!clock) clocks.set(intervalMs, (clock = { now: Date.now(), timer: null, listeners: new Set() }));
  return clock;
}

function tick(intervalMs: number, clock: Clock): void {
  const now = Date.now();
  clock.timer = setTimeout(() => {
    clock.now = Date.now();
    for (const listener of [...clock.listeners]) listener();
    tick(intervalMs, clock);
  }, intervalMs - (now % intervalMs));
}

function subscribe(intervalMs: number, listener: () => void): () => void {
  const clock = clockOf(intervalMs);
  clock.listeners.add(listener);
  if (clock.timer === null) {
    clock.now = Date.now();
    tick(intervalMs, clock);
  }
  return () => {
    clock.listeners.delete(listener);
    if (clock.listeners.size > 0 || clock.timer === null) return;
    clearTimeout(clock.timer);
    clock.timer = null;
  };
}

/** The current time, refreshed every `intervalMs` while the component is shown (live durations). */
export function useNow(intervalMs = 1000): number {
  // One subscription per component and period: a new one each render would stop and restart the clock.
  const listen = useCallback((listener: () => void) => subscribe(intervalMs, listener), [intervalMs]);
  const read = useCallback(() => clockOf(intervalMs).now, [intervalMs]);
  return useSyncExternalStore(listen, read);
}

/**
 * The time since `at`. Its box belongs to the shared age ticker, which draws it before the first
 * paint and again when the text changes; the component itself renders only when `at` does, so a
 * ticking duration never redraws its list, and a list that redraws for its own reasons does not
 * draw the text again.
 */
export const Since = memo(function Since({ at }: { at: number }) {
  const box = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => (box.current ? watchAge(box.current, at) : undefined), [at]);
  // React renders the box empty and never its content, which only the ticker writes.
  return <span className="zv-since" ref={box} />;
});
