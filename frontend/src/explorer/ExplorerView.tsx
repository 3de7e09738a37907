import { ChevronDown, ChevronRight, FilePlus, FolderPlus, ListCollapse, RefreshCw } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent } from "react";
import { openFile } from "../documents/openFile";
import { openChoices, openWith } from "../documents/fileOpeners";
import { commands } from "../commands/registry";
import { api } from "../ipc/api";
import { openTerminalWith } from "../services/viewActions";
import { sendFileToAgent } from "../panes/fileToAgent";
import { openContextMenu, type MenuItem } from "../ui/contextMenu";
import { copyText } from "../ui/clipboard";
import { createEntry, deleteEntries, dropInto, pasteInto, renameEntry } from "./fileActions";
import { FileIcon } from "../ui/FileIcon";
import { parentPath, pathKey, relativePath } from "../base/pathKeys";
import { visibleText } from "../base/visibleText";
import { treeRows, type TreeRow } from "./treeRows";
import { useTree, workspaceTree } from "../workspace/treeStore";
import { useGit } from "../git/gitStore";
import { FILE_BADGE, folderState } from "../git/fileState";
import "../git/git.css";
import { lastSegment, validateNewName } from "./validateName";
import "./explorer.css";

// The workspace as a tree: lazily listed folders, only the visible rows drawn, inline new and
// rename rows, a context menu, keys and drag and drop.

const ROW_HEIGHT = 22;
const OVERSCAN = 10;
const DRAG_TYPE = "application/x-zuvo-path";

type EntryRow = Extract<TreeRow, { kind: "entry" }>;

/** The folder actions apply to: a folder itself, a file's folder, or the first root. */
function targetFolder(row: EntryRow | null): string | null {
  if (!row) return workspaceTree.roots()[0] ?? null;
  return row.isDir ? row.key : parentPath(row.key);
}

function startNew(kind: "new-file" | "new-folder", row: EntryRow | null): void {
  const parent = targetFolder(row);
  if (parent) workspaceTree.startNewEntry(kind, parent);
}

/** The search view's "Find in Folder…", reached by its command id since search stands above the explorer. */
function findInFolder(folder: string | null): void {
  const root = folder === null ? null : workspaceTree.rootOf(folder);
  if (folder === null || !root) return;
  void commands.runById("zuvo.search.findInFolder", undefined, relativePath(folder, root) ?? "");
}

function startRename(row: EntryRow): void {
  if (!row.isRoot) workspaceTree.setEdit({ kind: "rename", path: row.key });
}

function EditRow({ row }: { row: Extract<TreeRow, { kind: "edit" }> }) {
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(row.initial);
  const isRename = row.edit.kind === "rename";
  const folder = row.edit.kind === "rename" ? parentPath(row.edit.path) : row.edit.parent;
  const names = workspaceTree.namesIn(folder);
  const checked = isRename ? text : lastSegment(text);
  const message = text.trim() === "" ? null : validateNewName(names, checked, isRename ? row.initial : null);
  const done = useRef(false);

  useEffect(() => {
    const el = input.current;
    if (!el) return;
    el.focus();
    const dot = row.initial.lastIndexOf(".");
    el.setSelectionRange(0, row.isDir || dot <= 0 ? row.initial.length : dot);
  }, [row.initial, row.isDir]);

  const commit = () => {
    if (done.current) return;
    done.current = true;
    const edit = row.edit;
    workspaceTree.setEdit(null);
    const trimmed = text.trim();
    if (trimmed === "" || message !== null) return;
    if (edit.kind === "rename") {
      if (trimmed !== row.initial) void renameEntry(edit.path, trimmed);
    } else void createEntry(edit.parent, trimmed, edit.kind === "new-file" ? "file" : "folder");
  };
  const label = isRename ? "New name" : row.edit.kind === "new-file" ? "New file name" : "New folder name";
  return (
    <div className="zv-tree-edit" style={{ paddingLeft: 8 + 12 * row.depth }}>
      <div className="zv-tree-edit-line">
        <FileIcon name={lastSegment(text)} folder={row.isDir} />
        <input
          ref={input}
          className={`zv-input${message ? " zv-invalid" : ""}`}
          aria-label={label}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onBlur={commit}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Enter") commit();
            else if (e.key === "Escape") {
              done.current = true;
              workspaceTree.setEdit(null);
            }
          }}
        />
      </div>
      {message && <div className="zv-tree-edit-message zv-danger">{message}</div>}
    </div>
  );
}

/** `at` is where the menu was asked for: a choice between agents opens there. */
export function entryMenu(row: EntryRow | null, at: { x: number; y: number } | null = null): MenuItem[] {
  const clipboard = workspaceTree.get().clipboard;
  const folder = targetFolder(row);
  const root = workspaceTree.roots()[0] ?? "";
  const items: MenuItem[] = [];
  if (row && !row.isDir)
    items.push(
      { label: "Open", run: () => openFile(row.key) },
      { label: "Open to the Side", run: () => openFile(row.key, { placement: "right" }) },
    );
  const others = row && !row.isDir ? openChoices(row.key) : [];
  if (row && others.length > 0)
    items.push({
      label: "Open With",
      submenu: [{ label: "Text Editor", run: () => openFile(row.key, { asText: true }) }, ...others.map((c) => ({ label: c.isDefault ? `${c.label} (Default)` : c.label, run: () => openWith(c.id, row.key) }))],
    });
  if (row && !row.isDir) items.push({ label: "Send to Agent", run: () => void sendFileToAgent(row.key, at) }, "separator");
  items.push(
    { label: "New File…", run: () => startNew("new-file", row) },
    { label: "New Folder…", run: () => startNew("new-folder", row) },
    "separator",
    { label: "Reveal in File Explorer", run: () => void api.workspace.fsReveal({ path: row?.key ?? root }).catch(() => undefined) },
    { label: "Open in Integrated Terminal", run: () => openTerminalWith({ cwd: folder ?? root }) },
    { label: "Find in Folder…", run: () => findInFolder(folder) },
    "separator",
  );
  if (row && !row.isRoot)
    items.push(
      { label: "Cut", shortcut: "Ctrl+X", run: () => workspaceTree.setClipboard({ paths: [row.key], mode: "cut" }) },
      { label: "Copy", shortcut: "Ctrl+C", run: () => workspaceTree.setClipboard({ paths: [row.key], mode: "copy" }) },
    );
  items.push({ label: "Paste", shortcut: "Ctrl+V", disabled: !clipboard, run: () => folder && void pasteInto(folder) });
  if (row)
    items.push(
      "separator",
      { label: "Copy Path", run: () => void copyText(row.key, "path") },
      { label: "Copy Relative Path", run: () => void copyText(relativePath(row.key, root) ?? row.key, "relative path") },
    );
  if (row && !row.isRoot)
    items.push(
      "separator",
      { label: "Rename…", shortcut: "F2", run: () => startRename(row) },
      { label: "Delete", shortcut: "Delete", danger: true, run: () => void deleteEntries([row.key], false) },
    );
  return items;
}

export function ExplorerView() {
  const state = useTree((s) => s);
  const decorations = useGit((s) => s.decorations);
  const hasFolder = state.info !== null;
  // Selection, clipboard and cached lists leave the rows as they are.
  const { rows, unlisted } = useMemo(() => treeRows(state), [state.info, state.dirs, state.expanded, state.edit]); // eslint-disable-line react-hooks/exhaustive-deps
  const list = useRef<HTMLDivElement>(null);
  const [scroll, setScroll] = useState({ top: 0, height: 600 });
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const lastClick = useRef<{ key: string; at: number } | null>(null);

  useEffect(() => {
    for (const folder of unlisted) void workspaceTree.loadDir(folder);
  }, [unlisted]);

  useEffect(() => {
    const el = list.current;
    if (!el) return;
    const observer = new ResizeObserver(() => setScroll((s) => ({ ...s, height: el.clientHeight })));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const scrollIntoView = (index: number) => {
    const el = list.current;
    if (!el || index < 0) return;
    const top = index * ROW_HEIGHT;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight) el.scrollTop = top + ROW_HEIGHT - el.clientHeight;
    setScroll({ top: el.scrollTop, height: el.clientHeight });
  };
  // The selection scrolls into view when it changes.
  useEffect(() => {
    scrollIntoView(state.selection === null ? -1 : rows.indexOfKey(state.selection));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.selection]);
  // So does an inline edit: only drawn rows exist, and its input must be there to take the keys.
  useEffect(() => {
    if (state.edit) scrollIntoView(rows.indexOfEdit());
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.edit, rows.length]);

  const at = state.selection === null ? -1 : rows.indexOfKey(state.selection);
  const selectedRow = rows.at(at);
  const selected = selectedRow?.kind === "entry" ? selectedRow : null;
  const cut = new Set(state.clipboard?.mode === "cut" ? state.clipboard.paths.map(pathKey) : []);

  const onRowClick = (e: MouseEvent, row: EntryRow) => {
    workspaceTree.select(row.key);
    if (row.isDir) return workspaceTree.toggle(row.key);
    const now = Date.now();
    const second = e.detail >= 2 || (lastClick.current?.key === row.key && now - lastClick.current.at < 500);
    lastClick.current = { key: row.key, at: now };
    if (!second) openFile(row.key, { preview: true });
  };

  const onKey = (e: KeyboardEvent) => {
    if (state.edit) return;
    const from = selected ? at : -1;
    const key = e.key;
    const ctrl = e.ctrlKey || e.metaKey;
    let handled = true;
    if (key === "ArrowDown") workspaceTree.select((rows.entryFrom(from + 1, 1) ?? rows.entryFrom(rows.length - 1, -1))?.key ?? null);
    else if (key === "ArrowUp") workspaceTree.select((from < 0 ? rows.entryFrom(0, 1) : (rows.entryFrom(from - 1, -1) ?? rows.entryFrom(0, 1)))?.key ?? null);
    else if (key === "ArrowRight" && selected?.isDir) {
      if (!state.expanded[selected.key]) void workspaceTree.expand(selected.key);
      else {
        const next = rows.entryFrom(from + 1, 1);
        if (next && parentPath(next.key) === selected.key) workspaceTree.select(next.key);
      }
    } else if (key === "ArrowLeft" && selected) {
      if (selected.isDir && state.expanded[selected.key] && !(selected.isRoot && workspaceTree.roots().length === 1)) workspaceTree.toggle(selected.key);
      else if (!selected.isRoot && workspaceTree.rootOf(parentPath(selected.key)) && (workspaceTree.roots().length > 1 || !workspaceTree.isRoot(parentPath(selected.key))))
        workspaceTree.select(parentPath(selected.key));
    } else if (key === "Enter" && selected) {
      if (selected.isDir) workspaceTree.toggle(selected.key);
      else openFile(selected.key);
    } else if (key === " " && selected && !selected.isDir) openFile(selected.key, { preview: true });
    else if (key === "F2" && selected) startRename(selected);
    else if (key === "Delete" && selected && !selected.isRoot) void deleteEntries([selected.key], e.shiftKey);
    else if (ctrl && (key === "c" || key === "x") && selected && !selected.isRoot)
      workspaceTree.setClipboard({ paths: [selected.key], mode: key === "c" ? "copy" : "cut" });
    else if (ctrl && key === "v") {
      const folder = targetFolder(selected);
      if (folder) void pasteInto(folder);
    } else handled = false;
    if (handled) {
      e.preventDefault();
      e.stopPropagation();
    }
  };

  const dropFolderOf = (row: EntryRow | null) => targetFolder(row);
  const onDrop = (e: DragEvent, row: EntryRow | null) => {
    const path = e.dataTransfer.getData(DRAG_TYPE);
    setDropTarget(null);
    if (!path) return;
    e.preventDefault();
    e.stopPropagation();
    const folder = dropFolderOf(row);
    if (folder) void dropInto(path, folder);
  };
  const onDragOver = (e: DragEvent, row: EntryRow | null) => {
    if (!e.dataTransfer.types.includes(DRAG_TYPE)) return;
    e.preventDefault();
    e.stopPropagation();
    e.dataTransfer.dropEffect = "move";
    setDropTarget(dropFolderOf(row));
  };

  const first = Math.max(0, Math.floor(scroll.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((scroll.top + scroll.height) / ROW_HEIGHT) + OVERSCAN);
  const roots = state.info?.roots ?? [];

  if (!hasFolder) return <div className="zv-empty-note">Open a folder to use this view.</div>;
  return (
    <div className="zv-explorer">
      <div className="zv-explorer-head">
        <span className="zv-explorer-name" title={roots.map(visibleText).join("\n")}>{visibleText(state.info?.name ?? "")}</span>
        <button type="button" className="zv-icon-btn" title="New File" aria-label="New File" onClick={() => startNew("new-file", selected)}><FilePlus size={15} /></button>
        <button type="button" className="zv-icon-btn" title="New Folder" aria-label="New Folder" onClick={() => startNew("new-folder", selected)}><FolderPlus size={15} /></button>
        <button type="button" className="zv-icon-btn" title="Refresh Explorer" aria-label="Refresh Explorer" onClick={() => void workspaceTree.refresh(null)}><RefreshCw size={15} /></button>
        <button type="button" className="zv-icon-btn" title="Collapse Folders" aria-label="Collapse Folders" onClick={() => workspaceTree.collapseAll()}><ListCollapse size={15} /></button>
      </div>
      <div
        ref={list}
        className={`zv-tree${dropTarget !== null && dropTarget === workspaceTree.roots()[0] ? " zv-drop-root" : ""}`}
        role="tree"
        aria-label="Files"
        tabIndex={0}
        onKeyDown={onKey}
        onScroll={(e) => setScroll({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight })}
        onContextMenu={(e) => openContextMenu(e, entryMenu(null))}
        onDragOver={(e) => onDragOver(e, null)}
        onDragLeave={() => setDropTarget(null)}
        onDrop={(e) => onDrop(e, null)}
      >
        <div style={{ height: rows.length * ROW_HEIGHT, position: "relative" }}>
          {rows.slice(first, last).map((row, i) => {
            const style = { top: (first + i) * ROW_HEIGHT };
            if (row.kind === "edit")
              return (
                <div key={row.key} className="zv-tree-row zv-tree-row-edit" style={style}>
                  <EditRow row={row} />
                </div>
              );
            if (row.kind === "status")
              return (
                <div key={row.key} className={`zv-tree-row zv-tree-status${row.error ? " zv-danger" : ""}`} style={{ ...style, paddingLeft: 8 + 12 * row.depth + 16 }}>
                  {row.text}
                </div>
              );
            const open = row.isDir && !!state.expanded[row.key];
            const git = row.isDir ? folderState(decorations, row.key) : (decorations.get(row.key) ?? null);
            const classes = ["zv-tree-row", "zv-tree-entry"];
            if (row.key === state.selection) classes.push("zv-selected");
            if (row.isRoot) classes.push("zv-tree-root");
            if (row.isSymlink) classes.push("zv-tree-link");
            if (cut.has(row.key)) classes.push("zv-tree-cut");
            if (row.isDir && dropTarget === row.key) classes.push("zv-drop-target");
            return (
              <div
                key={row.key}
                role="treeitem"
                aria-selected={row.key === state.selection}
                aria-expanded={row.isDir ? open : undefined}
                aria-level={row.depth + 1}
                data-path={row.key}
                className={classes.join(" ")}
                style={{ ...style, paddingLeft: 8 + 12 * row.depth }}
                draggable={!row.isRoot}
                onDragStart={(e) => {
                  e.dataTransfer.setData(DRAG_TYPE, row.key);
                  e.dataTransfer.effectAllowed = "copyMove";
                }}
                onDragOver={(e) => onDragOver(e, row)}
                onDrop={(e) => onDrop(e, row)}
                onClick={(e) => onRowClick(e, row)}
                onDoubleClick={() => !row.isDir && openFile(row.key)}
                onContextMenu={(e) => {
                  workspaceTree.select(row.key);
                  openContextMenu(e, entryMenu(row, { x: e.clientX, y: e.clientY }));
                }}
              >
                <span className="zv-tree-twistie">{row.isDir ? open ? <ChevronDown size={14} /> : <ChevronRight size={14} /> : null}</span>
                <FileIcon name={row.name} folder={row.isDir} expanded={open} className="zv-tree-icon" />
                <span className={`zv-tree-name${git ? ` zv-git-${git}` : ""}`}>{visibleText(row.name)}</span>
                {git && <span className={`zv-git-badge zv-git-${git}`} data-git={git}>{row.isDir ? "•" : FILE_BADGE[git]}</span>}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
