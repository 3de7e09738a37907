import { SETTLING_MS } from "./activityTimeline";
import { nextActivityChange, WORKING_WINDOW_MS } from "./agentStatus";
import type { SessionView } from "./types";

// The back end announces what it changes, but an agent's status also moves with the clock: a
// working spell ends when output stops, a fresh session's start-up noise settles. These are the
// moments the page looks again, so a quiet workbench needs no clock at all.

/** A session without a record and pane this young is still having its pane opened. */
export const FRESH_WITHOUT_PANE_MS = 3000;

/** The earliest moment after `now` at which a status derived from `sessions` may change with no new event; null for none. */
export function nextStatusChange(sessions: readonly SessionView[], now: number): number | null {
  let next: number | null = null;
  const consider = (at: number | null) => {
    if (at !== null && at > now && (next === null || at < next)) next = at;
  };
  for (const session of sessions) {
    if (!session.running) continue;
    consider(nextActivityChange(session, now));
    // The screen a pane reads after output stops tells prompt from draft from dialog.
    if (session.transport !== "chat" && session.lastOutputMs !== null) consider(session.lastOutputMs + WORKING_WINDOW_MS + 1);
    if (session.kind === "agent") {
      consider(session.startedMs + FRESH_WITHOUT_PANE_MS + 1);
      consider(session.startedMs + SETTLING_MS + 1);
    }
  }
  return next;
}
