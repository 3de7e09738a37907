import { Square, Trash2 } from "lucide-react";
import { endLabel } from "../sessions/sessionEnd";
import { dockApi, useDock } from "../dock/dock";
import { errorMessage } from "../ipc/errors";
import { AGENT_STATUS_LABELS, needsAttention, statusDescription } from "../sessions/agentStatus";
import type { AgentRecord } from "../sessions/activityTimeline";
import type { SessionView } from "../sessions/types";
import { useAgentActivity } from "../sessions/useAgentActivity";
import { removeSession, stopSession, useSessions } from "../sessions/useSessions";
import { useSettings } from "../settings/useSettings";
import { notify } from "../ui/notify";
import { groupSessions, sessionTip } from "./activityRules";
import { revealSession, sessionTitle } from "../sessions/revealSession";
import { loadText, sessionLoad } from "./sessionStats";
import { EngineDot, StatusIcon } from "./StatusIcon";
import { Since } from "../ui/useNow";
import "./agents.css";

// One row per terminal or agent session: the "sessions" pane, the explorer's sessions section and,
// compact, the Workspaces view.

export function stopOrRemove(session: SessionView): void {
  if (session.running) {
    void stopSession(session).catch((error) => notify("error", `Could not stop ${session.title}: ${errorMessage(error)}`));
    return;
  }
  void removeSession(session)
    .catch((error) => notify("error", `Could not remove ${session.title}: ${errorMessage(error)}`))
    .finally(() => void useSessions.refresh());
}

function activeSessionId(): number | null {
  const id = (dockApi()?.activePanel?.params as { sessionId?: unknown } | undefined)?.sessionId;
  return typeof id === "number" ? id : null;
}

function StatusText({ session, record, stream }: { session: SessionView; record: AgentRecord | undefined; stream: boolean }) {
  if (!session.running) return <span className="zv-session-status" title={session.stoppedBy ? `Stopped ${session.stoppedBy}` : undefined}>{endLabel(session)}</span>;
  if (!record || record.status === "exited") return <span className="zv-session-status">Running</span>;
  const labels = AGENT_STATUS_LABELS[record.status];
  let tip = `${labels.long}: ${statusDescription(record.status, record.viaHooks)}`;
  if (!stream && record.doing) tip += ` (${record.doing})`;
  return (
    <span className={`zv-session-status${needsAttention(record.status) ? " zv-warn-text" : ""}`} title={tip}>
      {labels.short} <Since at={record.since} />
    </span>
  );
}

export function SessionRow({ session, compact = false, active, onOpen }: { session: SessionView; compact?: boolean; active: boolean; onOpen?: () => void }) {
  const record = useAgentActivity((s) => s.agents[session.id]);
  // The row's text of the reading, not the reading: a new reading with the same figures leaves the row alone.
  const load = useSessions((s) => {
    const reading = session.running && !compact ? sessionLoad(s.stats, session.id) : null;
    return reading ? loadText(reading) : null;
  });
  const stream = useSettings((s) => s.effective["stream.hideWork"] === true);
  const open = onOpen ?? (() => revealSession(session));
  return (
    <div
      className={`zv-session-row${active ? " zv-active" : ""}${compact ? " zv-compact" : ""}`}
      role="button"
      tabIndex={0}
      data-session={session.id}
      title={sessionTip(session, stream)}
      onClick={open}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          open();
        }
      }}
    >
      {record ? <StatusIcon status={record.status} viaHooks={record.viaHooks} /> : <EngineDot agentId={session.kind === "agent" ? session.agentId : null} faint={!session.running} />}
      <span className="zv-session-title">{sessionTitle(session)}</span>
      <span className="zv-faint">#{session.id}</span>
      <StatusText session={session} record={record} stream={stream} />
      {load !== null && <span className="zv-session-load zv-faint">{load}</span>}
      <span className="zv-row-actions">
        <button type="button" className="zv-icon-btn" title={session.running ? "Stop" : "Remove from list"} aria-label={session.running ? "Stop" : "Remove from list"}
          onClick={(e) => {
            e.stopPropagation();
            stopOrRemove(session);
          }}>
          {session.running ? <Square size={12} /> : <Trash2 size={13} />}
        </button>
      </span>
    </div>
  );
}

/** Redraws with the dock, so the active pane's row follows focus. */
export function useActiveSessionId(): number | null {
  useDock((s) => s.version);
  return activeSessionId();
}

export function SessionsList() {
  const sessions = useSessions((s) => s.sessions);
  const active = useActiveSessionId();
  if (sessions.length === 0) return <div className="zv-empty-note">No sessions yet. Launch an agent or open a terminal.</div>;
  return (
    <div className="zv-session-list">
      {groupSessions(sessions).map((group) => (
        <div key={group.label} className="zv-session-group" data-group={group.label}>
          <div className="zv-session-group-head">
            <span>{group.label}</span>
            <span className="zv-faint">{group.running} running</span>
          </div>
          {group.sessions.map((s) => (
            <SessionRow key={s.id} session={s} active={s.id === active} />
          ))}
        </div>
      ))}
    </div>
  );
}

/** The "sessions" pane. */
export default function SessionsPane() {
  return (
    <div className="zv-sessions-pane">
      <SessionsList />
    </div>
  );
}
