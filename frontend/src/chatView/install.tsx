import { lazy, Suspense } from "react";
import { setChatViewAvailable } from "../agents/launchAgents";
import { once } from "../base/once";
import type { PaneProps } from "../dock/paneTypes";
import { registerChatView } from "../terminal/chatViewSlot";

// Puts the chat pane into session panes (a chunk of its own) and lets agents open as chats.

const ChatPane = lazy(() => import("./ChatPane"));

function LazyChatPane(props: PaneProps) {
  return (
    <Suspense fallback={null}>
      <ChatPane {...props} />
    </Suspense>
  );
}

export const installChatView = once((): void => {
  registerChatView(LazyChatPane);
  setChatViewAvailable(true);
});
