// What chat panes tell agent tracking about their conversations: the messages the user sent and
// the agent's last reply once a turn has ended. Terminal agents report the same through their
// composer and hooks; a chat session has neither, so its pane publishes here.

export interface ChatTurns {
  /** The user's messages in the order they were sent. */
  sent: string[];
  /** The agent's last reply of a finished turn; null while a turn runs or before the first. */
  reply: string | null;
}

const turns = new Map<number, ChatTurns>();

export function publishChatTurns(sessionId: number, next: ChatTurns): void {
  turns.set(sessionId, next);
}

export function chatTurnsOf(sessionId: number): ChatTurns | null {
  return turns.get(sessionId) ?? null;
}

let lastListed: ReadonlySet<number> = new Set();

/**
 * Drops what a session that left the session list published: its pane was closed and the session
 * removed, so nothing reads it again. A session its pane published for before the list showed it is kept.
 */
export function keepChatTurnsOf(listed: ReadonlySet<number>): void {
  for (const id of lastListed) if (!listed.has(id)) turns.delete(id);
  lastListed = listed;
}
