import { RefreshCw, X } from "lucide-react";
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useSessions } from "../sessions/useSessions";
import type { AgentInfo } from "../sessions/types";
import { trapTab } from "../ui/DialogHost";
import { ui, useUi } from "../ui/useUi";
import { useWorkspace } from "../workspace/workspaceStore";
import { useInstalledAgents } from "../services/installedAgents";
import { EngineDot } from "./StatusIcon";
import { launchAgents } from "./launchAgents";
import { checkoutWarning } from "../services/worktrees";
import type { WorktreeCheck } from "../ipc/worktreeTypes";
import { withWorktrees } from "./launchWorktrees";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { canLaunch, launchButtonLabel, launchRequests, launchSummary, type LaunchPlanInput } from "./launchPlan";
import type { Teammate } from "./launchRequest";
import { lastEngine, rememberEngine } from "../services/lastEngine";
import { addSlot, DEFAULT_ROLES, initialSlots, MAX_SLOTS, removeSlot, resizeSlots, SESSION_PRESETS, type LaunchSlot } from "./presets";
import { OBJECTIVE_LIMIT } from "./teamObjective";
import { loadTeam, useTeam } from "../services/teamStore";
import "./agents.css";

// "Launch agents": one to eight agents at once, engines or teammates per slot, with an optional
// shared objective.

const OBJECTIVE_PLACEHOLDER = "Sent as the first message to every agent, together with who else is on the team. Leave empty to start them without a task.";

function slotEngine(slot: LaunchSlot, teammates: readonly Teammate[]): string | null {
  if (!slot.profileId) return slot.agentId;
  return teammates.find((t) => t.id === slot.profileId)?.engine ?? null;
}

function freeMemory(stats: unknown): number | null {
  const s = stats as { memTotalBytes?: number; memUsedBytes?: number } | null;
  return s && typeof s.memTotalBytes === "number" && typeof s.memUsedBytes === "number" ? Math.max(0, s.memTotalBytes - s.memUsedBytes) : null;
}

function SlotRow(props: {
  index: number;
  slot: LaunchSlot;
  installed: AgentInfo[];
  teammates: Teammate[];
  removable: boolean;
  onChange: (slot: LaunchSlot) => void;
  onRemove: () => void;
  onEnter: () => void;
}) {
  const { slot, installed, teammates } = props;
  const usableTeammates = teammates.filter((t) => installed.some((a) => a.id === t.engine));
  const teammate = slot.profileId ? teammates.find((t) => t.id === slot.profileId) : undefined;
  const engineId = teammate ? teammate.engine : slot.agentId;
  const agent = installed.find((a) => a.id === engineId);
  const value = teammate ? `team:${teammate.id}` : agent ? `engine:${agent.id}` : "";
  const choose = (v: string) => {
    if (v.startsWith("team:")) props.onChange({ ...slot, profileId: Number(v.slice(5)), agentId: null, resume: false });
    else props.onChange({ ...slot, profileId: null, agentId: v.slice(7), resume: false });
  };
  const details = teammate ? [agent?.name ?? teammate.engine, teammate.folder ? `${teammate.folder}/` : "", teammate.brief ? "with brief" : ""].filter(Boolean).join(" · ") : "";
  return (
    <div className="zv-launch-slot" data-slot={props.index}>
      <span className="zv-launch-slot-number">{props.index + 1}</span>
      <EngineDot agentId={engineId} />
      <select className="zv-input zv-launch-engine" aria-label={`Agent ${props.index + 1}`} value={value} onChange={(e) => choose(e.target.value)}>
        {value === "" && <option value="">Choose an agent</option>}
        <optgroup label="Engines">
          {installed.map((a) => (
            <option key={a.id} value={`engine:${a.id}`}>{a.name}</option>
          ))}
        </optgroup>
        {usableTeammates.length > 0 && (
          <optgroup label="Teammates">
            {usableTeammates.map((t) => (
              <option key={t.id} value={`team:${t.id}`}>{t.role ? `${t.name} · ${t.role}` : t.name}</option>
            ))}
          </optgroup>
        )}
      </select>
      {teammate ? (
        <span className="zv-launch-teammate" title={teammate.brief || undefined}>{details}</span>
      ) : (
        <input
          className="zv-input zv-launch-role"
          list="zv-launch-roles"
          placeholder="Role (optional, shown in the pane title)"
          aria-label={`Role of agent ${props.index + 1}`}
          value={slot.role}
          maxLength={60}
          onChange={(e) => props.onChange({ ...slot, role: e.target.value })}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              props.onEnter();
            }
          }}
        />
      )}
      {agent?.resumeSupported && (
        <label className="zv-launch-resume" title="Continue the most recent conversation in this folder">
          <input type="checkbox" checked={slot.resume} onChange={(e) => props.onChange({ ...slot, resume: e.target.checked })} /> resume
        </label>
      )}
      {props.removable && (
        <button type="button" className="zv-icon-btn" title="Remove this agent" aria-label={`Remove agent ${props.index + 1}`} onClick={props.onRemove}>
          <X size={14} />
        </button>
      )}
    </div>
  );
}

function InstallHints({ agents }: { agents: AgentInfo[] }) {
  return (
    <ul className="zv-launch-hints zv-selectable">
      {agents.map((a) => (
        <li key={a.id}>
          <b>{a.name}</b>: {a.installHint ?? "no install instructions"}
        </li>
      ))}
    </ul>
  );
}

function Launcher({ preset, swarm }: { preset: number | null; swarm: boolean }) {
  const { detected, installed } = useInstalledAgents();
  const detecting = useSessions((s) => s.detecting);
  const stats = useSessions((s) => s.stats);
  const teammates = useTeam((s) => s.teammates) ?? [];
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  const [slots, setSlots] = useState<LaunchSlot[] | null>(null);
  const [objective, setObjective] = useState("");
  const [isolated, setIsolated] = useState(false);
  // The worktree check's answer: the commit the worktrees start from, or why they cannot be made.
  const [check, setCheck] = useState<WorktreeCheck | { unavailable: string } | null>(null);
  const objectiveBox = useRef<HTMLTextAreaElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const installedIds = useMemo(() => installed.map((a) => a.id), [installed]);

  useEffect(() => {
    void useSessions.detectAgents(false);
    void loadTeam();
  }, []);
  useEffect(() => {
    if (slots === null && detected !== null) setSlots(initialSlots(preset, installedIds, lastEngine()));
  }, [slots, detected, preset, installedIds]);
  // The keyboard belongs to the dialog while it is open: otherwise Escape and typing would reach the
  // pane behind it (a terminal would get them). Focus goes back where it was when it closes.
  useLayoutEffect(() => {
    const back = document.activeElement as HTMLElement | null;
    box.current?.focus();
    return () => {
      queueMicrotask(() => {
        const nothingFocused = !document.activeElement || document.activeElement === document.body;
        if (back && back.isConnected && nothingFocused) back.focus();
      });
    };
  }, []);
  useEffect(() => {
    if (slots === null || document.activeElement !== box.current) return;
    if (swarm) objectiveBox.current?.focus();
    else box.current?.querySelector<HTMLElement>(".zv-launch-engine")?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [swarm, slots === null]);

  const list = slots ?? [];
  const base = check && "folder" in check ? { branch: check.branch, head: check.head } : { branch: null, head: null };
  const unavailable = isolated ? (check?.unavailable ?? null) : null;
  const plan: LaunchPlanInput = { slots: list, agents: installed, teammates, objective, root, worktrees: isolated && !unavailable ? base : null };
  const checkout = check && "folder" in check ? checkoutWarning(check) : (check?.unavailable ?? null);
  const launchable = canLaunch(plan) && !unavailable;
  const requests = launchRequests(plan);
  useEffect(() => {
    if (!isolated) return;
    let live = true;
    api.worktrees.worktreeCheck().then(
      (answer) => live && setCheck(answer),
      (e) => live && setCheck({ unavailable: errorMessage(e) }),
    );
    return () => {
      live = false;
    };
  }, [isolated]);
  const launch = () => {
    // Worktrees that cannot be made keep the dialog, and what was typed in it, open.
    if (!launchable) return;
    rememberEngine(requests[0].agentId);
    ui.closeLauncher();
    if (!isolated) {
      void launchAgents(requests, requests.length > 1);
      return;
    }
    void withWorktrees(requests, objective.trim() || null).then((own) => own && launchAgents(own, own.length > 1));
  };
  const update = (index: number, slot: LaunchSlot) => setSlots(list.map((s, i) => (i === index ? slot : s)));
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape") {
      e.stopPropagation();
      ui.closeLauncher();
    } else trapTab(e);
  };

  return (
    <div className="zv-dialog-layer" onMouseDown={(e) => e.target === e.currentTarget && ui.closeLauncher()}>
      <div ref={box} className="zv-dialog zv-launcher" role="dialog" aria-modal="true" aria-label="Launch agents" tabIndex={-1} onKeyDown={onKey}>
        <div className="zv-launcher-head">
          <div className="zv-dialog-title">Launch agents</div>
          <div className="zv-launcher-presets" role="group" aria-label="Presets">
            {SESSION_PRESETS.map((p) => (
              <button key={p.key} type="button" className="zv-btn zv-launcher-preset" title={p.description} aria-pressed={list.length === p.count}
                onClick={() => setSlots(resizeSlots(list, p.count, installedIds, lastEngine()))}>
                {p.label}
              </button>
            ))}
          </div>
          <button type="button" className="zv-icon-btn" title="Detect installed agents again" aria-label="Detect installed agents again" onClick={() => void useSessions.detectAgents(true)}>
            <RefreshCw size={14} className={detecting ? "zv-spin" : undefined} />
          </button>
        </div>
        {detected === null ? (
          <div className="zv-launcher-note">Detecting installed CLI agents…</div>
        ) : installed.length === 0 ? (
          <div className="zv-launcher-note">
            No supported CLI agent was found on this machine. Install one and press re-detect:
            <InstallHints agents={detected} />
          </div>
        ) : (
          <>
            <div className="zv-launch-slots">
              {list.map((slot, i) => (
                <SlotRow key={i} index={i} slot={slot} installed={installed} teammates={teammates} removable={list.length > 1}
                  onChange={(s) => update(i, s)} onRemove={() => setSlots(removeSlot(list, i))} onEnter={launch} />
              ))}
              <datalist id="zv-launch-roles">
                {DEFAULT_ROLES.map((r) => (
                  <option key={r} value={r} />
                ))}
              </datalist>
              {list.length < MAX_SLOTS && (
                <button type="button" className="zv-link-btn" onClick={() => setSlots(addSlot(list, slotEngine(list[list.length - 1], teammates)))}>
                  Add agent
                </button>
              )}
            </div>
            <label className="zv-launch-objective">
              <span className="zv-launch-objective-head">
                <span>Shared objective (optional)</span>
                <span className="zv-faint">{objective.length} / {OBJECTIVE_LIMIT}</span>
              </span>
              <textarea ref={objectiveBox} className="zv-input" rows={4} maxLength={OBJECTIVE_LIMIT} placeholder={OBJECTIVE_PLACEHOLDER} value={objective}
                onChange={(e) => setObjective(e.target.value.slice(0, OBJECTIVE_LIMIT))} />
            </label>
            <label className="zv-launch-worktrees">
              <input type="checkbox" checked={isolated} onChange={(e) => setIsolated(e.target.checked)} /> One git worktree per agent
            </label>
            {isolated && checkout && <div className="zv-warn-text zv-launch-checkout">{checkout}</div>}
            <ul className="zv-launch-summary">
              {launchSummary(plan, freeMemory(stats)).map((line, i) => (
                <li key={i} className={line.warn ? "zv-warn-text" : undefined}>{line.text}</li>
              ))}
            </ul>
          </>
        )}
        <div className="zv-dialog-buttons">
          <button type="button" className="zv-btn" onClick={() => ui.closeLauncher()}>Cancel</button>
          <button type="button" className="zv-btn zv-btn-primary" data-launch="" disabled={!launchable} onClick={launch} title={unavailable ? `One git worktree per agent is not available: ${unavailable}` : undefined}>
            {launchButtonLabel(requests.length)}
          </button>
        </div>
      </div>
    </div>
  );
}

/** Drawn by the shell; shows the dialog while the launcher is open in `useUi`. */
export function LauncherHost() {
  const launcher = useUi((s) => s.launcher);
  if (!launcher) return null;
  return <Launcher key={`${launcher.preset}-${launcher.swarm}`} preset={launcher.preset} swarm={launcher.swarm} />;
}
