// The wall clock's whole seconds, where the page's clocks change. Whatever is due at the same whole
// second runs in one task, so a periodic reading that waits for the second changes the page in the
// frame of the live durations (ageTicker) that are written first, not in one of its own: two timers
// due at the same moment may fire a frame apart.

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

/** Resolves at the wall clock's next whole second (or the current one, when it is exactly on one). */
export function untilWholeSecond(): Promise<void> {
  return new Promise((resolve) => atWholeSecond(wholeSecondAt(Date.now()), resolve));
}
