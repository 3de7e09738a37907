import { Copy, Pencil, Trash2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import type { Bookmark } from "../ipc/types";
import { confirm, prompt } from "../ui/dialogs";
import { notify } from "../ui/notify";
import "./search.css";

// The bookmarks the agents' panes saved: searched as the user types, each with its content behind
// its label, and renamed or deleted in place.

const LIST_LIMIT = 500;
const SEARCH_DELAY_MS = 150;

/** A steady colour per agent program, so its bookmarks share a dot. */
export function engineHue(engine: string | null): number {
  let hash = 0;
  for (const c of engine ?? "") hash = (hash * 31 + c.charCodeAt(0)) >>> 0;
  return hash % 360;
}

export function metaLine(b: Bookmark): string {
  let text = `${b.kind} · ${b.source ?? "unknown source"}`;
  if (b.sessionId !== null) text += ` · session #${b.sessionId}`;
  return text;
}

function BookmarkRow({ bookmark, reload }: { bookmark: Bookmark; reload: () => void }) {
  const [open, setOpen] = useState(false);
  const rename = async () => {
    const label = await prompt("Rename bookmark", { value: bookmark.label, validate: (t) => (t.trim() === "" ? "Enter a label" : null) });
    if (label === null) return;
    try {
      await api.search.bookmarkRename({ id: bookmark.id, label });
    } catch (e) {
      notify("error", errorMessage(e));
    }
    reload();
  };
  const remove = async () => {
    if (!(await confirm("Delete bookmark", `Delete "${bookmark.label}"?`, { confirmLabel: "Delete", danger: true }))) return;
    try {
      await api.search.bookmarkDelete({ id: bookmark.id });
    } catch (e) {
      notify("error", errorMessage(e));
    }
    reload();
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(bookmark.content);
      notify("info", "Copied.");
    } catch (e) {
      notify("error", errorMessage(e));
    }
  };
  return (
    <div className="zv-bookmark" data-id={bookmark.id}>
      <div className="zv-bookmark-row">
        <span className="zv-bookmark-dot" style={bookmark.engine ? { background: `hsl(${engineHue(bookmark.engine)} 65% 55%)` } : undefined} />
        <button type="button" className="zv-bookmark-label" aria-expanded={open} onClick={() => setOpen(!open)} title={bookmark.label}>
          {bookmark.label}
        </button>
        <span className="zv-bookmark-time">{new Date(bookmark.createdMs).toLocaleString()}</span>
        <button type="button" className="zv-icon-btn" title="Copy content" aria-label="Copy content" onClick={() => void copy()}>
          <Copy size={13} />
        </button>
        <span className="zv-bookmark-hover">
          <button type="button" className="zv-icon-btn" title="Rename" aria-label="Rename" onClick={() => void rename()}>
            <Pencil size={13} />
          </button>
          <button type="button" className="zv-icon-btn" title="Delete" aria-label="Delete" onClick={() => void remove()}>
            <Trash2 size={13} />
          </button>
        </span>
      </div>
      <div className="zv-bookmark-meta">{metaLine(bookmark)}</div>
      {open && <pre className="zv-bookmark-content zv-selectable">{bookmark.content}</pre>}
    </div>
  );
}

export function BookmarksPane() {
  const [query, setQuery] = useState("");
  const [items, setItems] = useState<Bookmark[] | null>(null);
  const latest = useRef(0);
  const load = useCallback((text: string) => {
    const mine = ++latest.current;
    api.search.bookmarkList({ query: text, limit: LIST_LIMIT }).then(
      (list) => {
        if (mine === latest.current) setItems(list);
      },
      (e: unknown) => notify("error", errorMessage(e)),
    );
  }, []);
  useEffect(() => {
    const timer = setTimeout(() => load(query), query === "" && items === null ? 0 : SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query, load]);
  return (
    <div className="zv-bookmarks">
      <div className="zv-bookmarks-head">
        <input className="zv-input" placeholder="Search bookmarks" aria-label="Search bookmarks" value={query} onChange={(e) => setQuery(e.target.value)} />
      </div>
      <div className="zv-bookmarks-list">
        {items !== null && items.length === 0 && (
          <div className="zv-bookmarks-empty">
            {query.trim() !== "" ? "No bookmark matches." : "No bookmarks yet. In an agent's composer, use Ctrl+K → Bookmark to keep its screen or the selected text."}
          </div>
        )}
        {items?.map((b) => <BookmarkRow key={b.id} bookmark={b} reload={() => load(query)} />)}
      </div>
    </div>
  );
}
