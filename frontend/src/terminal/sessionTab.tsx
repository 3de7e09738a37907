import { Bot, SquareTerminal } from "lucide-react";
import type { PaneTabLook } from "../dock/paneTabs";
import { useSessions } from "../sessions/useSessions";
import { engineColour } from "../sessions/engineColour";
import { paneHoldsSession } from "../sessions/paneParams";

// The tab of a session pane: the engine's colour on its icon and whether its process runs.

function SessionDot({ params }: { params: Record<string, unknown> }) {
  const running = useSessions((s) => s.sessions.some((x) => x.running && paneHoldsSession(params, x)));
  return <span className={`zv-tab-dot${running ? " zv-tab-dot-on" : ""}`} title={running ? "Process running" : "Process not running"} />;
}

export const sessionTab: PaneTabLook = {
  Icon: ({ params }) => {
    const Icon = params.kind === "agent" ? Bot : SquareTerminal;
    return <Icon size={14} style={{ color: engineColour(String(params.kind), typeof params.agentId === "string" ? params.agentId : null) }} />;
  },
  Mark: ({ params }) => <SessionDot params={params} />,
};
