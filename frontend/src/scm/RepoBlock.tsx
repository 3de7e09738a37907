import { ArrowDown, ArrowUp, Check, ChevronDown, ChevronRight, FileText, Minus, Plus, Undo2 } from "lucide-react";
import { useEffect, useState, type MouseEvent } from "react";
import { baseName, parentPath, relativePath } from "../base/pathKeys";
import { visibleText } from "../base/visibleText";
import { openFile } from "../documents/openFile";
import { fileState } from "../git/fileState";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { GitFileStatus, GitLogEntry, GitStatus } from "../ipc/types";
import { openContextMenu, type MenuItem } from "../ui/contextMenu";
import { FileIcon } from "../ui/FileIcon";
import { notify } from "../ui/notify";
import { commitRepo, discardFiles, pushOrPull, stagePaths, unstagePaths, useRepoBusy } from "./gitActions";
import { openDiff, openMergeEditor } from "./openGitPanes";
import { branchLabel, repoGroups, rowLetter, rowOpen, type Section } from "./repoGroups";

// One repository of the source control view: branch and distance, push and pull, the commit box,
// the changed files in their sections and the recent commits.

const SECTION_TITLES: Record<Section, string> = { conflicts: "Merge Changes", staged: "Staged Changes", changes: "Changes" };

function openRow(file: GitFileStatus, section: Section): void {
  const how = rowOpen(file, section);
  if (how.kind === "merge") openMergeEditor(file.path);
  else if (how.kind === "file") openFile(file.path, { preview: true });
  else openDiff(file.path, how.staged);
}

function rowAction(repoRoot: string, file: GitFileStatus, section: Section): { label: string; icon: typeof Plus; run: () => void } {
  if (section === "conflicts") return { label: "Mark as Resolved", icon: Check, run: () => void stagePaths(repoRoot, [file.path], "Mark as resolved") };
  if (section === "staged") return { label: "Unstage", icon: Minus, run: () => void unstagePaths(repoRoot, [file.path]) };
  return { label: "Stage", icon: Plus, run: () => void stagePaths(repoRoot, [file.path]) };
}

function FileRow({ repoRoot, file, section }: { repoRoot: string; file: GitFileStatus; section: Section }) {
  const state = fileState(file);
  const action = rowAction(repoRoot, file, section);
  const folder = relativePath(parentPath(file.path), repoRoot) ?? "";
  const deleted = state === "deleted";
  const menu = (): MenuItem[] => {
    const items: MenuItem[] = [];
    if (file.conflicted && section !== "staged") items.push({ label: "Open in Merge Editor", run: () => openMergeEditor(file.path) });
    items.push({ label: "Open Changes", disabled: file.untracked, run: () => openDiff(file.path, section === "staged") });
    items.push({ label: "Open File", disabled: deleted, run: () => openFile(file.path) });
    items.push("separator", { label: action.label, run: action.run });
    if (section !== "staged") items.push({ label: "Discard Changes", danger: true, run: () => void discardFiles(repoRoot, [file]) });
    return items;
  };
  const stop = (e: MouseEvent, run: () => void) => {
    e.stopPropagation();
    run();
  };
  return (
    <div className="zv-scm-row" title={visibleText(file.path)} data-path={file.path} data-section={section} onClick={() => openRow(file, section)} onContextMenu={(e) => openContextMenu(e, menu())}>
      <FileIcon name={baseName(file.path)} className="zv-scm-row-icon" />
      <span className={`zv-scm-row-name zv-git-${state}`}>{visibleText(baseName(file.path))}</span>
      <span className="zv-scm-row-folder">{visibleText(folder)}</span>
      <span className="zv-scm-row-actions">
        <button type="button" className="zv-icon-btn" title="Open File" aria-label="Open File" onClick={(e) => stop(e, () => openFile(file.path))}><FileText size={14} /></button>
        {section !== "staged" && (
          <button type="button" className="zv-icon-btn" title="Discard Changes" aria-label="Discard Changes" onClick={(e) => stop(e, () => void discardFiles(repoRoot, [file]))}><Undo2 size={14} /></button>
        )}
        <button type="button" className="zv-icon-btn" title={action.label} aria-label={action.label} onClick={(e) => stop(e, action.run)}><action.icon size={14} /></button>
      </span>
      <span className={`zv-scm-letter zv-git-${state}`}>{rowLetter(file, section)}</span>
    </div>
  );
}

function FileSection({ repoRoot, section, files }: { repoRoot: string; section: Section; files: GitFileStatus[] }) {
  const [open, setOpen] = useState(true);
  const actions: { label: string; icon: typeof Plus; run: () => void }[] =
    section === "staged"
      ? [{ label: "Unstage All", icon: Minus, run: () => void unstagePaths(repoRoot, files.map((f) => f.path)) }]
      : section === "changes"
        ? [
            { label: "Discard All", icon: Undo2, run: () => void discardFiles(repoRoot, files) },
            { label: "Stage All", icon: Plus, run: () => void stagePaths(repoRoot, files.map((f) => f.path)) },
          ]
        : [];
  return (
    <div className="zv-scm-section" data-section={section}>
      <div className="zv-scm-section-head" onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-scm-section-title">{SECTION_TITLES[section]}</span>
        {files.length > 0 && (
          <span className="zv-scm-section-actions">
            {actions.map((a) => (
              <button key={a.label} type="button" className="zv-icon-btn" title={a.label} aria-label={a.label} onClick={(e) => (e.stopPropagation(), a.run())}><a.icon size={14} /></button>
            ))}
          </span>
        )}
        <span className="zv-scm-count">{files.length}</span>
      </div>
      {open && files.map((f) => <FileRow key={`${section}:${f.path}`} repoRoot={repoRoot} file={f} section={section} />)}
    </div>
  );
}

function RecentCommits({ repo }: { repo: GitStatus }) {
  const [open, setOpen] = useState(false);
  const [entries, setEntries] = useState<GitLogEntry[] | null>(null);
  useEffect(() => {
    if (!open) return;
    let live = true;
    api.git
      .gitLog({ limit: 50, repoRoot: repo.repoRoot })
      .then((log) => live && setEntries(log))
      .catch((error) => notify("error", errorMessage(error)));
    return () => {
      live = false;
    };
  }, [open, repo.headOid, repo.repoRoot]);
  return (
    <div className="zv-scm-section" data-section="commits">
      <div className="zv-scm-section-head" onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-scm-section-title">Recent Commits</span>
      </div>
      {open && entries !== null && entries.length === 0 && <div className="zv-scm-note">No commits yet.</div>}
      {open &&
        entries?.map((e) => (
          <div key={e.oid} className="zv-scm-commit" title={`${e.oid}\n${e.authorName} <${e.authorEmail}>`}>
            <span className="zv-scm-oid">{e.shortOid}</span>
            <span className="zv-scm-subject">{e.subject}</span>
            <span className="zv-scm-date">{new Date(e.timestamp * 1000).toLocaleDateString()}</span>
          </div>
        ))}
    </div>
  );
}

export function RepoBlock({ repo, several }: { repo: GitStatus; several: boolean }) {
  const repoRoot = repo.repoRoot ?? "";
  const busy = useRepoBusy(repoRoot);
  const [message, setMessage] = useState("");
  const groups = repoGroups(repo.files);
  const commit = async (amend: boolean) => {
    if (await commitRepo(repo, message, amend)) setMessage("");
  };
  const distance = repo.ahead > 0 || repo.behind > 0;
  return (
    <div className="zv-scm-repo" data-repo={repoRoot}>
      <div className="zv-scm-repo-head">
        <span className="zv-scm-branch" title={repoRoot}>
          {several ? `${baseName(repoRoot)} · ` : ""}
          {branchLabel(repo)}
        </span>
        {distance && <span className="zv-scm-distance" title="Commits ahead/behind upstream">{`↑${repo.ahead} ↓${repo.behind}`}</span>}
        <span className="zv-scm-repo-actions">
          <button
            type="button"
            className="zv-icon-btn"
            aria-label="Pull"
            title={repo.upstream ? `Pull from ${repo.upstream} (only when it needs no merge)` : "Pull (this branch has no upstream yet)"}
            disabled={busy || !repo.upstream}
            onClick={() => void pushOrPull(repoRoot, "pull")}
          >
            <ArrowDown size={14} />
          </button>
          <button
            type="button"
            className="zv-icon-btn"
            aria-label="Push"
            title={repo.upstream ? `Push to ${repo.upstream}` : "Push, setting this branch's upstream"}
            disabled={busy || repo.detached}
            onClick={() => void pushOrPull(repoRoot, "push")}
          >
            <ArrowUp size={14} />
          </button>
        </span>
      </div>
      <textarea
        className="zv-input zv-scm-message"
        rows={2}
        value={message}
        placeholder={`Message (Ctrl+Enter to commit on "${repo.branch ?? "HEAD"}")`}
        onChange={(e) => setMessage(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && e.ctrlKey) {
            e.preventDefault();
            void commit(false);
          }
        }}
      />
      <div className="zv-scm-commit-buttons">
        <button type="button" className="zv-btn zv-btn-primary zv-scm-commit-btn" disabled={busy} onClick={() => void commit(false)}>
          <Check size={14} /> Commit
        </button>
        <button
          type="button"
          className="zv-btn"
          disabled={busy || !repo.headOid}
          title="Amend the last commit with the staged changes. Uses the message above if given; with an empty message the last commit's message is kept."
          onClick={() => void commit(true)}
        >
          Amend
        </button>
      </div>
      {groups.conflicts.length > 0 && <FileSection repoRoot={repoRoot} section="conflicts" files={groups.conflicts} />}
      {groups.staged.length > 0 && <FileSection repoRoot={repoRoot} section="staged" files={groups.staged} />}
      <FileSection repoRoot={repoRoot} section="changes" files={groups.changes} />
      <RecentCommits repo={repo} />
    </div>
  );
}
