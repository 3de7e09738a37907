import { CircleX, GitBranch, Play, RotateCcw, Square, SquareSlash } from "lucide-react";
import { endLabel } from "../sessions/sessionEnd";
import type { KeyboardEvent } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { ACTIVITY_KIND_LABELS, lastFolderName, type ActivityEvent, type AgentRecord } from "../sessions/activityTimeline";
import { AGENT_STATUS_LABELS, needsAttention } from "../sessions/agentStatus";
import type { SessionView } from "../sessions/types";
import { useAgentActivity } from "../sessions/useAgentActivity";
import { stopSession, useSessions } from "../sessions/useSessions";
import { useSettings } from "../settings/useSettings";
import { notify } from "../ui/notify";
import { formatBytes } from "../base/format";
import { activityCounts, clockTime, sortAgents, sortByLoad, TIMELINE_ROWS } from "./activityRules";
import { useInstalledAgents } from "../services/installedAgents";
import { quickLaunch } from "../services/agentLauncher";
import { revealAgent, revealSession, sessionTitle } from "../sessions/revealSession";
import { asStats } from "./sessionStats";
import { FoldSection as Section } from "../ui/FoldSection";
import { useActiveSessionId } from "./SessionsList";
import { EngineDot, StatusIcon } from "./StatusIcon";
import { Since } from "../ui/useNow";
import "./agents.css";

// The secondary side bar's Agent Activity: who works, who needs the user, what happened, and what
// each running session costs.

const QUICK_LAUNCH_LINKS = 4;

function onActivate(run: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      run();
    }
  };
}

function Summary({ records }: { records: AgentRecord[] }) {
  const c = activityCounts(records);
  return (
    <div className="zv-activity-summary" data-summary="">
      <span className={c.working > 0 ? "zv-tone-info" : undefined}>{c.working} working</span>
      <span className={c.needYou > 0 ? "zv-warn-text" : undefined}>{c.needYou} need you</span>
      <span>{c.ready} ready</span>
    </div>
  );
}

function interrupt(record: AgentRecord, session: SessionView | undefined): void {
  const done = (p: Promise<unknown>) => void p.catch((error) => notify("error", `Could not interrupt ${record.title}: ${errorMessage(error)}`));
  if (session?.transport === "chat") done(api.chat.agentChatInterrupt({ id: record.sessionId }));
  else if (record.paneId) done(api.composer.composerInterrupt({ target: record.paneId }));
}

function kestrixChip(kestr: AgentRecord["kestr"]): { text: string; tip: string } | null {
  if (!kestr || (kestr.phase !== "working" && kestr.phase !== "verifying")) return null;
  const command = (kestr.config as { command?: string } | null)?.command ?? "";
  const round = kestr.round >= 1 ? ` · correction ${kestr.round}` : "";
  return { text: `KESTRIX ${kestr.phase}${round}`, tip: `KESTRIX: ${command}` };
}

function AgentCard({ record, session, active, stream }: { record: AgentRecord; session: SessionView | undefined; active: boolean; stream: boolean }) {
  const labels = AGENT_STATUS_LABELS[record.status];
  const exited = record.status === "exited";
  const attention = needsAttention(record.status);
  const reveal = () => revealAgent(record.paneId, session);
  const kestr = kestrixChip(record.kestr);
  return (
    <div className={`zv-agent-card${active ? " zv-active" : ""}${attention ? " zv-attention" : ""}`} role="button" tabIndex={0} title="Show this agent"
      data-agent={record.sessionId} data-status={record.status} onClick={reveal} onKeyDown={onActivate(reveal)}>
      <div className="zv-agent-card-head">
        <EngineDot agentId={record.engine} />
        <span className="zv-agent-card-title">{record.title}</span>
        <StatusIcon status={record.status} viaHooks={record.viaHooks} />
        <span className="zv-agent-card-status" title={exited && record.stoppedBy ? `Stopped ${record.stoppedBy}` : undefined}>{exited ? endLabel(record) : labels.long}</span>
        <span className="zv-row-actions" onClick={(e) => e.stopPropagation()}>
          {record.status === "working" && record.paneId && (
            <button type="button" className="zv-icon-btn" title="Interrupt (Esc)" aria-label="Interrupt" onClick={() => interrupt(record, session)}>
              <SquareSlash size={13} />
            </button>
          )}
          {!exited && session && (
            <button type="button" className="zv-icon-btn" title="Stop the process" aria-label="Stop the process"
              onClick={() => void stopSession(session).catch((error) => notify("error", `Could not stop ${record.title}: ${errorMessage(error)}`))}>
              <Square size={12} />
            </button>
          )}
        </span>
      </div>
      <div className="zv-agent-card-meta zv-faint">
        {exited ? "ended" : <Since at={record.since} />} · {lastFolderName(record.cwd)}
      </div>
      {!stream && record.task && <div className="zv-agent-card-task">{record.task}</div>}
      {!stream && record.doing && <div className={`zv-agent-card-doing${attention ? " zv-warn-text" : ""}`}>{record.doing}</div>}
      {(record.subagents > 0 || record.queued > 0 || kestr) && (
        <div className="zv-chips">
          {record.subagents > 0 && (
            <span className="zv-chip" title="Subagents it started that are still at work (from its hooks)">
              {record.subagents === 1 ? "1 subagent" : `${record.subagents} subagents`}
            </span>
          )}
          {record.queued > 0 && <span className="zv-chip" title={record.hold ?? "Typed when the agent is back at its prompt"}>{record.queued} queued</span>}
          {kestr && <span className="zv-chip" title={kestr.tip}>{kestr.text}</span>}
        </div>
      )}
    </div>
  );
}

function NoAgents() {
  const { installed } = useInstalledAgents();
  return (
    <div className="zv-empty-note">
      <div>No agents yet.</div>
      {installed.slice(0, QUICK_LAUNCH_LINKS).map((a) => (
        <button key={a.id} type="button" className="zv-link-btn" onClick={() => void quickLaunch(a)}>New {a.name}</button>
      ))}
    </div>
  );
}

function EventIcon({ event }: { event: ActivityEvent }) {
  switch (event.kind) {
    case "working":
    case "verify-running":
      return <Play size={12} className="zv-tone-info" />;
    case "finished":
    case "verify-passed":
      return <StatusIcon status="ready" size={12} />;
    case "needs-you":
    case "verify-failed":
      return <StatusIcon status="needs-you" size={12} />;
    case "exited":
      return <StatusIcon status="exited" size={12} />;
    case "restarted":
      return <RotateCcw size={12} />;
    case "git":
      return <GitBranch size={12} />;
    case "failed":
      return <CircleX size={12} className="zv-tone-danger" />;
    default:
      return <EngineDot agentId={event.engine} />;
  }
}

function TimelineRow({ event, stream, session }: { event: ActivityEvent; stream: boolean; session: SessionView | undefined }) {
  const reveal = session ? () => revealAgent(event.paneId, session) : event.paneId ? () => revealAgent(event.paneId, undefined) : null;
  const text = stream ? ACTIVITY_KIND_LABELS[event.kind] : event.kind === "sent" ? `← “${event.text}”` : event.text;
  return (
    <div className={`zv-timeline-row${reveal ? " zv-clickable" : ""}`} data-kind={event.kind} role={reveal ? "button" : undefined} tabIndex={reveal ? 0 : undefined}
      onClick={reveal ?? undefined} onKeyDown={reveal ? onActivate(reveal) : undefined}>
      <span className="zv-timeline-time zv-faint">{clockTime(event.at)}</span>
      <span className="zv-timeline-icon"><EventIcon event={event} /></span>
      <span className="zv-timeline-text">
        <b>{event.title}</b> <span className={event.kind === "sent" && !stream ? "zv-italic" : undefined}>{text}</span>
      </span>
    </div>
  );
}

function Resources({ sessions }: { sessions: SessionView[] }) {
  const stats = asStats(useSessions((s) => s.stats));
  if (!stats) return <div className="zv-empty-note">Measuring…</div>;
  const byId = new Map(sessions.map((s) => [s.id, s]));
  const rows = sortByLoad(stats.sessions.filter((l) => byId.get(l.id)?.running));
  return (
    <div className="zv-resources">
      {rows.length === 0 && <div className="zv-empty-note">Nothing running.</div>}
      {rows.map((load) => {
        const session = byId.get(load.id)!;
        return (
          <div key={load.id} className="zv-resource-row zv-clickable" role="button" tabIndex={0} data-session={load.id}
            title={`${load.processes === 1 ? "1 process" : `${load.processes} processes`} · ${session.cwd}`}
            onClick={() => revealSession(session)} onKeyDown={onActivate(() => revealSession(session))}>
            <EngineDot agentId={session.kind === "agent" ? session.agentId : null} />
            <span className="zv-resource-title">{sessionTitle(session)}</span>
            <span>{Math.round(load.cpuPercent ?? 0)}%</span>
            <span className="zv-faint">{formatBytes(load.memBytes)}</span>
          </div>
        );
      })}
      <div className="zv-resource-row">
        <span className="zv-engine-dot" />
        <span className="zv-resource-title">ZUVOFORGE itself</span>
        <span />
        <span className="zv-faint">{formatBytes(stats.appMemBytes)}</span>
      </div>
    </div>
  );
}

export function ActivityView() {
  const agents = useAgentActivity((s) => s.agents);
  const events = useAgentActivity((s) => s.events);
  const sessions = useSessions((s) => s.sessions);
  const stream = useSettings((s) => s.effective["stream.hideWork"] === true);
  const activeSession = useActiveSessionId();
  const records = sortAgents(Object.values(agents));
  const byId = new Map(sessions.map((s) => [s.id, s]));
  const live = records.filter((r) => r.status !== "exited").length;
  return (
    <div className="zv-activity" data-view="activity">
      <Summary records={records} />
      <Section title="Agents" count={live}>
        {records.length === 0 ? (
          <NoAgents />
        ) : (
          records.map((r) => (
            <AgentCard key={r.sessionId} record={r} session={byId.get(r.sessionId)} stream={stream}
              active={activeSession === r.sessionId} />
          ))
        )}
      </Section>
      <Section title="Timeline" count={events.length}>
        {events.length === 0 ? (
          <div className="zv-empty-note">What agents do appears here: starts, messages, work, questions, results.</div>
        ) : (
          events.slice(0, TIMELINE_ROWS).map((e) => <TimelineRow key={e.id} event={e} stream={stream} session={e.sessionId !== null ? byId.get(e.sessionId) : undefined} />)
        )}
      </Section>
      <Section title="Resources" defaultOpen={false}>
        <Resources sessions={sessions} />
      </Section>
    </div>
  );
}
