// Which pane shows which session: a session is shown in at most one pane.

const paneOfSession = new Map<number, string>();

export function paneShowing(sessionId: number): string | undefined {
  return paneOfSession.get(sessionId);
}

/** Maps the session to the pane; false when another pane already shows it. */
export function mapSession(sessionId: number, paneId: string): boolean {
  const owner = paneOfSession.get(sessionId);
  if (owner !== undefined && owner !== paneId) return false;
  paneOfSession.set(sessionId, paneId);
  return true;
}

export function unmapSession(sessionId: number, paneId: string): void {
  if (paneOfSession.get(sessionId) === paneId) paneOfSession.delete(sessionId);
}
