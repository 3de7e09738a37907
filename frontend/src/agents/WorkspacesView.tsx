import { ChevronDown, ChevronRight, ChevronsDownUp, Ellipsis, Folder, FolderPlus, Pin, Rocket } from "lucide-react";
import { useEffect, type MouseEvent } from "react";
import { copyText } from "../ui/clipboard";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { RecentProject } from "../ipc/types";
import { needsAttention } from "../sessions/agentStatus";
import type { SessionView } from "../sessions/types";
import { useAgentActivity } from "../sessions/useAgentActivity";
import { useSessions } from "../sessions/useSessions";
import { openContextMenu, openMenuAt, type MenuItem } from "../ui/contextMenu";
import { notify } from "../ui/notify";
import { ui } from "../ui/useUi";
import { closeWorkspace, openWorkspace, pickAndOpenFolder } from "../workspace/workspace";
import { useWorkspace, workspaceStore } from "../workspace/workspaceStore";
import { openTerminalWith } from "../services/viewActions";
import { revealSession } from "../sessions/revealSession";
import { SessionRow, useActiveSessionId } from "./SessionsList";
import { loadCollapsed, saveCollapsed, workspaceEntries, type WorkspaceEntry } from "./workspaceEntries";
import { createStore, useStore } from "../store/store";
import "./agents.css";

// Recent folders with the agents and terminals running in each; switching keeps them running.

const viewStore = createStore<{ recent: RecentProject[] | null; collapsed: Set<string> }>({ recent: null, collapsed: new Set() });

async function loadRecent(): Promise<void> {
  try {
    viewStore.update({ recent: await api.workspace.recentList() });
  } catch (error) {
    notify("error", `Could not read the workspace list: ${errorMessage(error)}`);
    if (viewStore.get().recent === null) viewStore.update({ recent: [] });
  }
}

function setCollapsed(next: Set<string>): void {
  saveCollapsed(next);
  viewStore.update({ collapsed: next });
}

function toggleFolded(key: string): void {
  const next = new Set(viewStore.get().collapsed);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  setCollapsed(next);
}

/** The folder is open first when it is not; false when opening it failed or was declined. */
async function ensureOpen(entry: WorkspaceEntry<SessionView>): Promise<boolean> {
  if (entry.current || entry.path === null) return true;
  return (await openWorkspace([entry.path])) !== null;
}

function entryMenu(entry: WorkspaceEntry<SessionView>): MenuItem[] {
  const path = entry.path!;
  const items: MenuItem[] = [];
  if (!entry.current) items.push({ label: "Open Workspace", run: () => void openWorkspace([path]) });
  items.push(
    { label: "Launch Agents Here…", run: () => void ensureOpen(entry).then((ok) => ok && ui.openLauncher()) },
    { label: "New Terminal Here", run: () => openTerminalWith({ cwd: path }) },
    { label: entry.pinned ? "Unpin" : "Pin to Top", run: () => void api.workspace.recentPin({ path, pinned: !entry.pinned }).then(loadRecent, (error) => notify("error", `Could not pin ${entry.name}: ${errorMessage(error)}`)) },
    { label: "Copy Path", run: () => void copyText(path, "path") },
    "separator",
  );
  if (entry.current) items.push({ label: "Close Folder", run: () => void closeWorkspace() });
  else items.push({ label: "Remove from Workspaces", danger: true, run: () => void api.workspace.recentRemove({ path }).then(loadRecent, (error) => notify("error", `Could not remove ${entry.name}: ${errorMessage(error)}`)) });
  return items;
}

function EntryMark({ sessions }: { sessions: SessionView[] }) {
  const agents = useAgentActivity((s) => s.agents);
  const records = sessions.map((s) => agents[s.id]).filter((r) => r !== undefined);
  const needing = records.filter((r) => needsAttention(r.status)).length;
  const working = records.filter((r) => r.status === "working").length;
  if (needing > 0) {
    const text = needing === 1 ? "1 agent needs you" : `${needing} agents need you`;
    return <span className="zv-entry-dot zv-dot-warning" title={text} aria-label={text} />;
  }
  if (working > 0) {
    const text = working === 1 ? "1 agent working" : `${working} agents working`;
    return <span className="zv-entry-dot zv-dot-info" title={text} aria-label={text} />;
  }
  return null;
}

function Entry({ entry, folded, active }: { entry: WorkspaceEntry<SessionView>; folded: boolean; active: number | null }) {
  const running = entry.sessions.filter((s) => s.running).length;
  const isFolder = entry.path !== null;
  const click = () => {
    if (isFolder && !entry.current) void openWorkspace([entry.path!]);
    else toggleFolded(entry.key);
  };
  const more = (e: MouseEvent<HTMLButtonElement>) => {
    e.stopPropagation();
    const r = e.currentTarget.getBoundingClientRect();
    openMenuAt(r.left, r.bottom, entryMenu(entry), { anchor: e.currentTarget });
  };
  const openSession = (session: SessionView) => {
    if (entry.current || !isFolder) revealSession(session);
    else void ensureOpen(entry).then((ok) => ok && revealSession(session));
  };
  return (
    <div className="zv-ws-entry" data-entry={entry.key} data-current={entry.current ? "" : undefined}>
      <div className="zv-ws-row" role="button" tabIndex={0} title={entry.path ?? "Sessions started in a folder that is not listed as a workspace"}
        onClick={click} onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && (e.preventDefault(), click())}
        onContextMenu={isFolder ? (e) => openContextMenu(e, entryMenu(entry)) : undefined}>
        <button type="button" className="zv-icon-btn" aria-label={folded ? "Expand" : "Collapse"} onClick={(e) => (e.stopPropagation(), toggleFolded(entry.key))}>
          {folded ? <ChevronRight size={14} /> : <ChevronDown size={14} />}
        </button>
        <Folder size={14} className="zv-faint" />
        <span className={`zv-ws-name${entry.current ? " zv-bold" : ""}`}>{entry.name}</span>
        {entry.pinned && <Pin size={11} className="zv-faint" aria-label="Pinned" />}
        <EntryMark sessions={entry.sessions} />
        {running > 0 && <span className="zv-ws-badge">{running} running</span>}
        {isFolder && (
          <span className="zv-row-actions">
            <button type="button" className="zv-icon-btn" title="Launch agents here…" aria-label="Launch agents here…"
              onClick={(e) => (e.stopPropagation(), void ensureOpen(entry).then((ok) => ok && ui.openLauncher()))}>
              <Rocket size={13} />
            </button>
            <button type="button" className="zv-icon-btn" title="More actions" aria-label="More actions" onClick={more}>
              <Ellipsis size={14} />
            </button>
          </span>
        )}
      </div>
      {!folded && (
        <div className="zv-ws-sessions">
          {entry.sessions.length === 0 && entry.current && <div className="zv-empty-note">No agents or terminals yet</div>}
          {entry.sessions.map((s) => (
            <SessionRow key={s.id} session={s} compact active={s.id === active} onOpen={() => openSession(s)} />
          ))}
        </div>
      )}
    </div>
  );
}

export function WorkspacesView() {
  const info = useWorkspace((s) => s.info);
  const recent = useStore(viewStore, (s) => s.recent);
  const collapsed = useStore(viewStore, (s) => s.collapsed);
  const sessions = useSessions((s) => s.sessions);
  const active = useActiveSessionId();
  useEffect(() => {
    if (viewStore.get().collapsed.size === 0) viewStore.update({ collapsed: loadCollapsed() });
  }, []);
  useEffect(() => {
    void loadRecent();
  }, [info]);
  const entries = workspaceEntries(info?.roots ?? [], recent ?? [], sessions);
  if (entries.length === 0)
    return (
      <div className="zv-sidebar-empty">
        <p>Every folder you open becomes a workspace here, with the agents and terminals running in it. Switching between workspaces keeps them running.</p>
        <button type="button" className="zv-btn zv-btn-primary" onClick={() => void pickAndOpenFolder()}>Open Folder…</button>
      </div>
    );
  return (
    <div className="zv-workspaces" data-view="workspaces">
      {entries.map((e) => (
        <Entry key={e.key} entry={e} folded={collapsed.has(e.key)} active={active} />
      ))}
    </div>
  );
}

function collapseAll(): void {
  const entries = workspaceEntries(workspaceStore.get().info?.roots ?? [], viewStore.get().recent ?? [], useSessions.get().sessions);
  setCollapsed(new Set(entries.map((e) => e.key)));
}

export function WorkspacesActions() {
  return (
    <>
      <button type="button" className="zv-icon-btn" title="Add Workspace (Open Folder…)" aria-label="Add Workspace (Open Folder…)" onClick={() => void pickAndOpenFolder()}>
        <FolderPlus size={14} />
      </button>
      <button type="button" className="zv-icon-btn" title="Collapse All" aria-label="Collapse All" onClick={collapseAll}>
        <ChevronsDownUp size={14} />
      </button>
    </>
  );
}
