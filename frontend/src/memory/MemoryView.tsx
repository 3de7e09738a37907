import { Pencil, Plus, Power, ShieldCheck, Trash2 } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { MemoryEntry, MemoryScope } from "../ipc/memoryTypes";
import { confirm } from "../ui/dialogs";
import { FoldSection } from "../ui/FoldSection";
import { notify } from "../ui/notify";
import { loadTeam, useTeam } from "../services/teamStore";
import { whenText } from "../base/format";
import { clipChars } from "../base/chars";
import { useWorkspace } from "../workspace/workspaceStore";
import { MemoryEntryEditor, type EditTarget } from "./MemoryEntryEditor";
import { loadMemory, memoryStore, useMemory, watchMemory } from "./memoryStore";
import { countText, KINDS, leftOutText, sortEntries, sourceText } from "./memoryText";
import "./memory.css";

// The memory side view: the open folder's entries, each teammate's and each mission's, and the
// preamble a new agent gets.

const openSections = new Map<string, boolean>();

function Fold({ id, title, detail, count, defaultOpen, action, children }: { id: string; title: string; detail?: string; count?: string; defaultOpen: boolean; action?: ReactNode; children: ReactNode }) {
  const [open, setOpen] = useState(openSections.get(id) ?? defaultOpen);
  const forced = useMemory(() => openSections.get(id));
  const toggle = (next: boolean) => {
    openSections.set(id, next);
    setOpen(next);
  };
  return (
    <FoldSection id={id} title={title} detail={detail} count={count} actions={action} className="zv-mem-section" open={forced ?? open} onToggle={toggle}>
      {children}
    </FoldSection>
  );
}

/** Opens a section from outside (adding to it); the store change redraws the view. */
function openSection(id: string): void {
  openSections.set(id, true);
  memoryStore.update({});
}

const editorStore = { target: null as EditTarget | null };

function EntryRow({ entry, editing, onEdit, onClose, onWarning, now }: { entry: MemoryEntry; editing: boolean; onEdit: () => void; onClose: () => void; onWarning: (t: string) => void; now: number }) {
  const [expanded, setExpanded] = useState(false);
  if (editing) return <MemoryEntryEditor target={{ entry }} onClose={onClose} onWarning={onWarning} />;
  const fail = (what: string) => (error: unknown) => notify("error", `Could not ${what}: ${errorMessage(error)}`);
  const toggleOff = () => void api.memory.memorySetDisabled({ id: entry.id, disabled: !entry.disabled }).then(loadMemory, fail("change the entry"));
  const verify = () => void api.memory.memoryUpdate({ id: entry.id, kind: "verified", text: entry.text }).then(loadMemory, fail("mark the entry as verified"));
  const remove = async () => {
    const ok = await confirm("Delete this memory entry?", "Agents started from now on no longer get it. To keep it without giving it to agents, turn it off instead.", { confirmLabel: "Delete", danger: true });
    if (ok) await api.memory.memoryDelete({ id: entry.id }).then(loadMemory, fail("delete the entry"));
  };
  return (
    <div className={`zv-mem-row${entry.disabled ? " zv-mem-off" : ""}`} data-entry={entry.id}>
      <span className={`zv-mem-badge zv-mem-${entry.kind}`} title={KINDS[entry.kind].tip}>{KINDS[entry.kind].label}</span>
      <div className="zv-mem-body">
        <div className={`zv-mem-text zv-selectable${expanded ? " zv-mem-expanded" : ""}`} onClick={() => setExpanded(!expanded)}>{entry.text}</div>
        <div className="zv-mem-meta">
          <span>{entry.disabled ? "Off · " : ""}{sourceText(entry.source)} · {whenText(entry.updatedMs, now)}</span>
          <span className="zv-mem-actions">
            {entry.kind === "guess" && <button type="button" className="zv-icon-btn" title="Mark as verified (you checked it)" aria-label="Mark as verified (you checked it)" onClick={verify}><ShieldCheck size={14} /></button>}
            <button type="button" className="zv-icon-btn" title={entry.disabled ? "Turn on: give it to agents again" : "Turn off: keep it, but do not give it to agents"} aria-label={entry.disabled ? "Turn on" : "Turn off"} onClick={toggleOff}><Power size={14} /></button>
            <button type="button" className="zv-icon-btn" title="Edit" aria-label="Edit" onClick={onEdit}><Pencil size={14} /></button>
            <button type="button" className="zv-icon-btn" title="Delete" aria-label="Delete" onClick={() => void remove()}><Trash2 size={14} /></button>
          </span>
        </div>
      </div>
    </div>
  );
}

function AddButton({ label, onClick }: { label: string; onClick: () => void }) {
  return <button type="button" className="zv-icon-btn zv-mem-add" title={label} aria-label={label} onClick={onClick}><Plus size={14} /></button>;
}

/** A mission's objective as a one-line heading. */
function missionTitle(objective: string): string {
  const line = objective.trim().split("\n")[0];
  const short = clipChars(line, MISSION_TITLE_CHARS);
  return short === line && line === objective.trim() ? line : `${short.trimEnd()}…`;
}

const MISSION_TITLE_CHARS = 60;

function folderName(path: string): string {
  return path.replace(/\/+$/, "").split("/").pop() || path;
}

export function MemoryView() {
  const listing = useMemory((s) => s.listing);
  const preview = useMemory((s) => s.preview);
  const error = useMemory((s) => s.error);
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  const teammates = useTeam((s) => s.teammates) ?? [];
  const [target, setTarget] = useState<EditTarget | null>(editorStore.target);
  const [warning, setWarning] = useState<string | null>(null);
  const now = Date.now();

  useEffect(() => {
    watchMemory();
    void loadTeam();
  }, []);
  useEffect(() => void loadMemory(), [root]);
  // Missions are named by their objective, with their review branch beside it, whose id is the
  // mission's worktrees' rather than the mission's own.
  const [objectives, setObjectives] = useState<Record<string, string>>({});
  const [branches, setBranches] = useState<Record<string, string>>({});
  const missionKey = listing ? [...new Set(listing.entries.filter((e) => e.scope === "mission").map((e) => e.scopeId))].join(",") : "";
  useEffect(() => {
    if (!missionKey) return;
    let live = true;
    Promise.all([api.missions.vantorList(), api.worktrees.worktreeMissions().catch(() => [])]).then(
      ([list, worktreeMissions]) => {
        if (!live) return;
        setObjectives(Object.fromEntries(list.map((m) => [m.mission.id, m.mission.objective])));
        const branchOf = new Map(worktreeMissions.map((w) => [w.id, w.reviewBranch]));
        const known = list.flatMap((m) => {
          const branch = m.mission.report?.reviewBranch ?? (m.mission.worktreeMission ? branchOf.get(m.mission.worktreeMission) : undefined);
          return branch ? [[m.mission.id, branch] as const] : [];
        });
        setBranches(Object.fromEntries(known));
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [missionKey]);
  useEffect(() => {
    const onAdd = () => add("folder", "workspace", null);
    window.addEventListener("zv-memory-add", onAdd);
    return () => window.removeEventListener("zv-memory-add", onAdd);
  });

  const edit = (next: EditTarget | null) => {
    editorStore.target = next;
    setTarget(next);
    if (next) setWarning(null);
  };
  const add = (section: string, scope: MemoryScope, scopeId: string | null) => {
    openSection(section);
    edit({ scope, scopeId });
  };
  const isNew = (scope: MemoryScope, scopeId: string | null) => target !== null && !("entry" in target) && target.scope === scope && target.scopeId === scopeId;
  const rows = (entries: MemoryEntry[]) =>
    sortEntries(entries).map((e) => (
      <EntryRow key={e.id} entry={e} now={now} editing={target !== null && "entry" in target && target.entry.id === e.id} onEdit={() => edit({ entry: e })} onClose={() => edit(null)} onWarning={setWarning} />
    ));
  const newEditor = (scope: MemoryScope, scopeId: string | null) =>
    isNew(scope, scopeId) && <MemoryEntryEditor target={{ scope, scopeId }} onClose={() => edit(null)} onWarning={setWarning} />;

  if (error && !listing) return <div className="zv-empty-note zv-error-text">Could not load the memory: {error}</div>;
  if (!listing) return <div className="zv-empty-note">Loading…</div>;

  const folderEntries = listing.entries.filter((e) => e.scope === "workspace");
  const teammateEntries = listing.entries.filter((e) => e.scope === "agent");
  const missionEntries = listing.entries.filter((e) => e.scope === "mission");
  const missionIds = [...new Set(missionEntries.map((e) => e.scopeId))];
  const folder = listing.folder;

  return (
    <div className="zv-mem-view">
      {warning && (
        <div className="zv-mem-warning" role="alert">
          {warning}
          <button type="button" className="zv-link-btn" onClick={() => setWarning(null)}>Dismiss</button>
        </div>
      )}
      {error && <div className="zv-empty-note zv-error-text">{error}</div>}
      <Fold id="folder" title="This Folder" detail={folder ? folderName(folder) : undefined} count={folder ? countText(folderEntries) : undefined} defaultOpen
        action={folder && <AddButton label="Add to this folder's memory" onClick={() => add("folder", "workspace", null)} />}>
        {!folder && <div className="zv-empty-note">Open a folder to keep memory for it.</div>}
        {folder && newEditor("workspace", null)}
        {folder && folderEntries.length === 0 && !isNew("workspace", null) && (
          <div className="zv-empty-note">
            Conventions, decisions and notes here go to every agent ZUVOFORGE starts in this folder, as standing instructions.
            <button type="button" className="zv-link-btn" onClick={() => add("folder", "workspace", null)}>Add an entry</button>
          </div>
        )}
        {folder && rows(folderEntries)}
      </Fold>
      <Fold id="teammates" title="Teammates" count={`${teammates.length}`} defaultOpen>
        {teammates.length === 0 && <div className="zv-empty-note">No teammates yet. A teammate's memory goes with it to whatever it works on.</div>}
        {teammates.map((t) => {
          const own = teammateEntries.filter((e) => e.scopeId === String(t.id));
          const scopeId = String(t.id);
          return (
            <Fold key={t.id} id={`teammate-${t.id}`} title={t.role ? `${t.name} · ${t.role}` : t.name} count={own.length ? countText(own) : undefined} defaultOpen={own.length > 0}
              action={<AddButton label={`Add to ${t.name}'s memory`} onClick={() => add(`teammate-${t.id}`, "agent", scopeId)} />}>
              {newEditor("agent", scopeId)}
              {own.length === 0 && !isNew("agent", scopeId) && <div className="zv-empty-note">Nothing yet.</div>}
              {rows(own)}
            </Fold>
          );
        })}
      </Fold>
      {folder && (
        <Fold id="missions" title="Missions" count={`${missionEntries.length}`} defaultOpen>
          {missionIds.length === 0 && <div className="zv-empty-note">As VANTOR's tasks finish, each mission keeps what ZUVOFORGE verified and, apart from it, what the agents reported, for the tasks after them.</div>}
          {missionIds.map((id) => (
            <Fold key={id} id={`mission-${id}`} title={objectives[id] ? missionTitle(objectives[id]) : `Mission ${id}`} detail={branches[id] ?? `mission ${id}`} count={countText(missionEntries.filter((e) => e.scopeId === id))} defaultOpen
              action={<AddButton label="Add to this mission's memory" onClick={() => add(`mission-${id}`, "mission", id)} />}>
              {newEditor("mission", id)}
              {rows(missionEntries.filter((e) => e.scopeId === id))}
            </Fold>
          ))}
        </Fold>
      )}
      <Fold id="preview" title="Given to New Agents" count={`${preview?.ids.length ?? 0}`} defaultOpen={false}>
        <div className="zv-empty-note">What an agent started here gets with its task (Claude Code as an appended system prompt, other CLIs in their first message). A teammate gets its own entries too; VANTOR's agents get their mission's.</div>
        {preview?.text ? <pre className="zv-mem-preview zv-selectable">{preview.text}</pre> : <div className="zv-empty-note">Nothing: no entry of this folder is on.</div>}
        {preview && leftOutText(preview.leftOut) && <div className="zv-mem-warning">{leftOutText(preview.leftOut)}</div>}
      </Fold>
    </div>
  );
}

export function MemoryActions() {
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  if (!root) return null;
  return (
    <button type="button" className="zv-icon-btn" title="Add to This Folder's Memory" aria-label="Add to This Folder's Memory"
      onClick={() => window.dispatchEvent(new CustomEvent("zv-memory-add"))}>
      <Plus size={16} />
    </button>
  );
}
