import { CircleAlert, CircleCheck, CircleDot, CircleOff, Hourglass, LoaderCircle, Pencil } from "lucide-react";
import type { ComponentType } from "react";
import { statusDescription, type AgentStatus } from "../sessions/agentStatus";
import { engineColour } from "../sessions/engineColour";

// The small marks the agent views draw: a status icon in the status's colour, an engine's dot.

const ICONS: Record<AgentStatus, { Icon: ComponentType<{ size?: number; className?: string }>; tone: string }> = {
  working: { Icon: LoaderCircle, tone: "info" },
  "needs-you": { Icon: CircleAlert, tone: "warning" },
  ready: { Icon: CircleCheck, tone: "success" },
  waiting: { Icon: Hourglass, tone: "warning" },
  draft: { Icon: Pencil, tone: "info" },
  idle: { Icon: CircleDot, tone: "idle" },
  exited: { Icon: CircleOff, tone: "faint" },
};

export function StatusIcon({ status, viaHooks = false, size = 14 }: { status: AgentStatus; viaHooks?: boolean; size?: number }) {
  const { Icon, tone } = ICONS[status];
  return (
    <span className={`zv-status-icon zv-tone-${tone}`} data-status={status} title={statusDescription(status, viaHooks)}>
      <Icon size={size} className={status === "working" ? "zv-spin" : undefined} />
    </span>
  );
}

export function EngineDot({ agentId, faint = false }: { agentId: string | null | undefined; faint?: boolean }) {
  return <span className={`zv-engine-dot${faint ? " zv-engine-dot-faint" : ""}`} style={{ background: engineColour(agentId ? "agent" : "shell", agentId ?? null) }} />;
}
