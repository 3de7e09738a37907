// Start-up leaves performance marks ("zuvo:<step>") so a profile or the start-up benchmark can
// tell where the time before the first drawing of the shell went.

export function markStartup(step: string): void {
  try {
    performance.mark(`zuvo:${step}`);
  } catch {
    // A page without the performance timeline simply has no marks.
  }
}

// Marks a step once the frame that shows it has been produced: the animation frame callback runs
// before that frame's paint, and a task queued from it runs after. `then` runs right after the mark.
export function markStartupAfterPaint(step: string, then?: () => void): void {
  requestAnimationFrame(() =>
    setTimeout(() => {
      markStartup(step);
      then?.();
    }, 0),
  );
}
