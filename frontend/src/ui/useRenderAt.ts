import { useEffect, useState } from "react";

/**
 * Renders the component again at `at` (epoch ms), the moment what it shows next changes; never when
 * null. A view that reads the clock itself redraws when its text changes rather than every second.
 * `at` must lie after the render's own clock reading, or the component renders again at once.
 */
export function useRenderAt(at: number | null): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (at === null) return;
    const timer = setTimeout(() => setTick((n) => n + 1), Math.max(0, at - Date.now()));
    return () => clearTimeout(timer);
  }, [at]);
}
