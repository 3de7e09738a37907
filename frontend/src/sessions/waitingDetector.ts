import { classifyActivity, type TerminalActivity } from "./agentStatus";
import type { SessionView } from "./types";

// Notices an agent that worked for a while and then went quiet after its own output: it has
// finished or is asking something. Each such turn is reported once.

export const WORKED_LONG_ENOUGH_MS = 4000;

interface Seen {
  activity: TerminalActivity;
  workingSince: number | null;
}

export class WaitingDetector {
  private readonly seen = new Map<number, Seen>();

  /** Feeds the agent sessions of one poll; returns the sessions that just started waiting. */
  feed(sessions: SessionView[], now: number): SessionView[] {
    const reported: SessionView[] = [];
    const present = new Set<number>();
    for (const session of sessions) {
      if (session.kind !== "agent") continue;
      present.add(session.id);
      const activity = classifyActivity(session, now);
      const before = this.seen.get(session.id);
      const workingSince = activity === "working" ? (before?.activity === "working" ? before.workingSince : now) : null;
      if (activity === "waiting" && before?.activity === "working" && before.workingSince !== null && now - before.workingSince >= WORKED_LONG_ENOUGH_MS) {
        reported.push(session);
      }
      this.seen.set(session.id, { activity, workingSince });
    }
    for (const id of [...this.seen.keys()]) if (!present.has(id)) this.seen.delete(id);
    return reported;
  }
}
