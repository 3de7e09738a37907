import { lazy, Suspense } from "react";
import { once } from "../base/once";
import { commands } from "../commands/registry";
import type { PaneProps } from "../dock/paneTypes";
import { registerChatView } from "../services/chatViewSlot";
import { recentFileCommands } from "./recentFiles";

// Puts the chat pane into session panes (a chunk of its own), lets agents open as chats and adds
// the commands that hand recent files to an agent.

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
  commands.register(recentFileCommands());
});
