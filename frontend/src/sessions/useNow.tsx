import { useEffect, useState } from "react";
import { formatDuration } from "./agentStatus";

/** The current time, refreshed every `intervalMs` while the component is shown (live durations). */
export function useNow(intervalMs = 1000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

/** The time since `at`, ticking on its own so the rest of a list does not redraw every second. */
export function Since({ at }: { at: number }) {
  const now = useNow();
  return <>{formatDuration(now - at)}</>;
}
