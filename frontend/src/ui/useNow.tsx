import { useCallback, useSyncExternalStore } from "react";
import { formatAge, nextAgeChange } from "../base/format";
import { useRenderAt } from "./useRenderAt";

// Live durations read one shared clock per period, which ticks on the period's boundaries: every
// "since" text on the page changes in the same task, so a second costs one render and one layout,
// not one per row.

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

const SECONDS_SHOWN_MS = 60_000;
const noClock = () => () => undefined;
const listenSeconds = (listener: () => void) => subscribe(1000, listener);
const readSeconds = () => clockOf(1000).now;

/**
 * The time since `at`, drawn on its own so the rest of a list does not redraw with it. Under a minute
 * it reads the shared second clock, so young durations change together; past that its text changes
 * once a minute, and it renders only at the moment its own minute turns.
 */
export function Since({ at }: { at: number }) {
  const young = Date.now() - at < SECONDS_SHOWN_MS;
  const second = useSyncExternalStore(young ? listenSeconds : noClock, readSeconds);
  const now = young ? Math.max(second, at) : Date.now();
  useRenderAt(young ? null : nextAgeChange(at, now));
  return <>{formatAge(now - at)}</>;
}
