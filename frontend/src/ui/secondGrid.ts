// The wall clock's whole seconds, where the page's clocks change. Whatever is due at the same whole
// second runs in one task (two timers due at the same moment may fire a frame apart), so the live
// durations (ageTicker) of one region change in one frame. A periodic reading of figures waits for the
// middle of a second instead, away from those frames.

/** The whole second of the wall clock at or after `ms`. */
export const wholeSecondAt = (ms: number): number => Math.ceil(ms / 1000) * 1000;

interface Due {
  timer: ReturnType<typeof setTimeout>;
  callbacks: Set<() => void>;
}

const pending = new Map<number, Due>();

/** Calls `callback` at the whole second `at`, in one task with everything else due then; the answer cancels it. */
export function atWholeSecond(at: number, callback: () => void): () => void {
  let due = pending.get(at);
  if (!due) {
    const callbacks = new Set<() => void>();
    const timer = setTimeout(() => {
      pending.delete(at);
      for (const run of callbacks) run();
    }, Math.max(0, at - Date.now()));
    pending.set(at, (due = { timer, callbacks }));
  }
  const entry = () => callback();
  due.callbacks.add(entry);
  const mine = due;
  return () => {
    if (!mine.callbacks.delete(entry) || mine.callbacks.size > 0 || pending.get(at) !== mine) return;
    clearTimeout(mine.timer);
    pending.delete(at);
  };
}

/** The middle of a wall-clock second at or after `ms`: as far as it gets from the live durations' writes. */
export const midSecondAt = (ms: number): number => wholeSecondAt(ms - 500) + 500;

/**
 * Resolves at the middle of the wall clock's second. A periodic reading that changes the page there
 * draws a frame of its own: in the frame of the live durations, its change outside their region made
 * WebKit lay the whole page out and repaint that region whole.
 */
export function untilMidSecond(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, midSecondAt(Date.now()) - Date.now()));
}
