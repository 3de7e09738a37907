import { api } from "../../ipc/api";
import { CURSOR_ANSWER, CURSOR_QUERY } from "../../base/outputLines";

/**
 * Answers the first cursor-position query of a spawned terminal, as if at the top left, once. The
 * spawn's output can arrive before the spawn answers with the session's id: a query seen then is
 * answered as soon as the id is known.
 */
export class CursorAnswer {
  private sessionId: number | null = null;
  private state: "waiting" | "pending" | "answered" = "waiting";

  /** The terminal's output. */
  see(data: string): void {
    if (this.state !== "waiting" || !data.includes(CURSOR_QUERY)) return;
    this.state = "pending";
    this.answer();
  }

  /** The session's id, once the spawn has answered. */
  started(sessionId: number): void {
    this.sessionId = sessionId;
    this.answer();
  }

  private answer(): void {
    if (this.state !== "pending" || this.sessionId === null) return;
    this.state = "answered";
    void api.terminals.terminalWrite({ id: this.sessionId, data: CURSOR_ANSWER }).catch(() => undefined);
  }
}
