import type { PaneProps } from "../dock/paneTypes";
import { TerminalView } from "./TerminalView";

// A session pane shows its session in the terminal view; the chat view of agents is its own view.

export default function SessionPane(props: PaneProps) {
  if (props.params.kind === "agent" && props.params.view === "chat") {
    return <div className="zv-pane-message">The chat view is not part of this build. Switch this agent to its terminal to see it here.</div>;
  }
  return <TerminalView {...props} />;
}
