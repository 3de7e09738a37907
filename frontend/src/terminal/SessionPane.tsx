import type { PaneProps } from "../dock/paneTypes";
import { registeredChatView } from "../services/chatViewSlot";
import { TerminalView } from "./TerminalView";

// A session pane shows its session in the terminal view; agents in the chat view get the chat pane.

export default function SessionPane(props: PaneProps) {
  if (props.params.kind === "agent" && props.params.view === "chat") {
    const ChatView = registeredChatView();
    if (ChatView) return <ChatView key="chat" {...props} />;
    return <div className="zv-pane-message">The chat view is not part of this build. Switch this agent to its terminal to see it here.</div>;
  }
  return <TerminalView key="terminal" {...props} />;
}
