import type { ChatModel } from "../chat/chatModel";
import type { ChatTurns } from "../sessions/chatTurns";

/**
 * What agent tracking hears of a chat: the user's messages the agent received (echoes still on
 * their way are left out) and, once the turn has ended, the agent's last reply.
 */
export function conversationTurns(model: ChatModel): ChatTurns {
  const sent: string[] = [];
  let reply: string | null = null;
  for (const item of model.items) {
    if (item.kind === "user" && !item.local) {
      sent.push(item.text);
      reply = null;
    } else if (item.kind === "text" && item.text.trim()) reply = item.text;
  }
  return { sent, reply: model.turnOpen ? null : reply };
}
