import { Bot, SquareTerminal } from "lucide-react";
import type { PaneTabLook } from "../dock/paneTabs";
import { useSessions } from "../sessions/useSessions";
import { engineColour } from "../sessions/engineColour";

// The tab of a session pane: the engine's colour on its icon and whether its process runs.

function SessionDot({ sessionId }: { sessionId: unknown }) {
  const running = useSessions((s) => typeof sessionId === "number" && s.sessions.some((x) => x.id === sessionId && x.running));
  return <span className={`zv-tab-dot${running ? " zv-tab-dot-on" : ""}`} title={running ? "Process running" : "Process not running"} />;
}

export const sessionTab: PaneTabLook = {
  Icon: ({ params }) => {
    const Icon = params.kind === "agent" ? Bot : SquareTerminal;
    return <Icon size={14} style={{ color: engineColour(String(params.kind), typeof params.agentId === "string" ? params.agentId : null) }} />;
  },
  Mark: ({ params }) => <SessionDot sessionId={params.sessionId} />,
};
