import { api } from "../ipc/api";
import { createStore } from "../store/store";

// The session list and statistics, polled for the session views. A list is replaced only when its
// JSON text changed, so views redraw only on real changes.

export const sessionsStore = createStore<{ terminals: unknown; chats: unknown; stats: unknown }>({ terminals: [], chats: [], stats: null });
const lastText: Record<string, string> = {};

async function refresh(key: "terminals" | "chats" | "stats", load: () => Promise<unknown>): Promise<void> {
  try {
    const value = await load();
    const text = JSON.stringify(value);
    if (lastText[key] === text) return;
    lastText[key] = text;
    sessionsStore.update({ [key]: value });
  } catch {
    // A poll that fails keeps the last list; the next one tries again.
  }
}

export function startSessionPolling(): () => void {
  const sessions = () => {
    void refresh("terminals", () => api.terminals.terminalList());
    void refresh("chats", () => api.chat.agentChatList());
  };
  const stats = () => void refresh("stats", () => api.core.systemStats());
  sessions();
  stats();
  const a = setInterval(sessions, 1000);
  const b = setInterval(stats, 3000);
  return () => {
    clearInterval(a);
    clearInterval(b);
  };
}
