import { CaseSensitive, ChevronDown, ChevronRight, Regex, Replace, ReplaceAll, WholeWord, X, Ellipsis } from "lucide-react";
import { useEffect, useRef } from "react";
import { baseName } from "../base/pathKeys";
import { openFile } from "../documents/openFile";
import type { SearchMatch } from "../ipc/types";
import { FileIcon } from "../ui/FileIcon";
import { useWorkspace } from "../workspace/workspaceStore";
import { replaceInFiles } from "./replace";
import { clear, run, setQuery, toggleCollapsed, useSearch } from "./searchStore";
import "./search.css";

// The search view: the pattern with its three toggles, the replacement and the file filters, a
// status line, and the matches grouped by file.

function Toggle({ on, title, onClick, children }: { on: boolean; title: string; onClick: () => void; children: React.ReactNode }) {
  return (
    <button type="button" className={`zv-icon-btn zv-search-toggle${on ? " zv-on" : ""}`} title={title} aria-label={title} aria-pressed={on} onClick={onClick}>
      {children}
    </button>
  );
}

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

function folderOf(path: string, root: string | null): string {
  const folder = path.slice(0, Math.max(0, path.lastIndexOf("/")));
  if (root && (folder === root || folder.startsWith(`${root}/`))) return folder.slice(root.length + 1);
  return folder;
}

function MatchRow({ path, match, replacement }: { path: string; match: SearchMatch; replacement: string | null }) {
  const before = match.preview.slice(0, match.previewStart).trimStart();
  const hit = match.preview.slice(match.previewStart, match.previewStart + match.length);
  const after = match.preview.slice(match.previewStart + match.length);
  return (
    <div
      className="zv-search-match"
      role="treeitem"
      title={`Line ${match.line}`}
      onClick={() => openFile(path, { preview: true, reveal: { line: match.line, column: match.column, length: match.length } })}
    >
      <span>{before}</span>
      <mark className={replacement !== null ? "zv-search-struck" : undefined}>{hit}</mark>
      {replacement !== null && <span className="zv-search-replacement">{replacement}</span>}
      <span>{after}</span>
    </div>
  );
}

export function SearchView() {
  const form = useSearch((s) => s.form);
  const results = useSearch((s) => s.results);
  const running = useSearch((s) => s.running);
  const error = useSearch((s) => s.error);
  const collapsed = useSearch((s) => s.collapsed);
  const focusToken = useSearch((s) => s.focusToken);
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  const hasFolder = useWorkspace((s) => s.info !== null);
  const input = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, [focusToken]);

  if (!hasFolder) return <div className="zv-search-empty">Open a folder to use this view.</div>;

  const replacing = form.showReplace && form.replacement !== "" ? form.replacement : null;
  const files = results?.files ?? [];
  return (
    <div className="zv-search" role="search">
      <div className="zv-search-head">
        <button type="button" className="zv-icon-btn" title="Toggle Replace" aria-label="Toggle Replace" aria-expanded={form.showReplace} onClick={() => setQuery({ showReplace: !form.showReplace })}>
          {form.showReplace ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        </button>
        <div className="zv-search-fields">
          <div className="zv-search-field">
            <textarea
              ref={input}
              rows={1}
              className="zv-input zv-search-input"
              placeholder="Search"
              aria-label="Search"
              value={form.pattern}
              spellCheck={false}
              onChange={(e) => setQuery({ pattern: e.target.value })}
              onKeyDown={(e) => {
                if (e.key === "Enter" && !e.shiftKey) {
                  e.preventDefault();
                  void run();
                }
              }}
            />
            <span className="zv-search-toggles">
              <Toggle on={form.caseSensitive} title="Match Case" onClick={() => setQuery({ caseSensitive: !form.caseSensitive })}><CaseSensitive size={14} /></Toggle>
              <Toggle on={form.wholeWord} title="Match Whole Word" onClick={() => setQuery({ wholeWord: !form.wholeWord })}><WholeWord size={14} /></Toggle>
              <Toggle on={form.isRegex} title="Use Regular Expression" onClick={() => setQuery({ isRegex: !form.isRegex })}><Regex size={14} /></Toggle>
            </span>
          </div>
          {form.showReplace && (
            <div className="zv-search-field">
              <input
                className="zv-input zv-search-input"
                placeholder={form.isRegex ? "Replace ($1 for groups)" : "Replace"}
                aria-label="Replace"
                value={form.replacement}
                spellCheck={false}
                onChange={(e) => setQuery({ replacement: e.target.value })}
              />
              <span className="zv-search-toggles">
                <button
                  type="button"
                  className="zv-icon-btn"
                  title="Replace All"
                  aria-label="Replace All"
                  disabled={!results || files.length === 0}
                  onClick={() => void replaceInFiles(files.map((f) => f.path))}
                >
                  <ReplaceAll size={14} />
                </button>
              </span>
            </div>
          )}
        </div>
        {(form.pattern !== "" || results) && (
          <button type="button" className="zv-icon-btn" title="Clear" aria-label="Clear" onClick={clear}>
            <X size={14} />
          </button>
        )}
      </div>
      <div className="zv-search-details-toggle">
        <button type="button" className="zv-icon-btn" title="Toggle Search Details" aria-label="Toggle Search Details" aria-expanded={form.showFilters} onClick={() => setQuery({ showFilters: !form.showFilters })}>
          <Ellipsis size={14} />
        </button>
      </div>
      {form.showFilters && (
        <div className="zv-search-filters">
          <label>
            <span>files to include</span>
            <input className="zv-input" placeholder="e.g. src/**, *.ts" value={form.include} spellCheck={false} onChange={(e) => setQuery({ include: e.target.value })} />
          </label>
          <label>
            <span>files to exclude</span>
            <input className="zv-input" placeholder="e.g. **/*.test.ts" value={form.exclude} spellCheck={false} onChange={(e) => setQuery({ exclude: e.target.value })} />
          </label>
        </div>
      )}
      <div className="zv-search-status" role="status">
        {running ? (
          "Searching…"
        ) : error !== null ? (
          <span className="zv-search-error zv-selectable">{error}</span>
        ) : results ? (
          <>
            {`${plural(results.totalMatches, "result")} in ${plural(results.files.length, "file")} · ${results.durationMs} ms`}
            {results.truncated && <span className="zv-search-warning"> · result limit reached, refine your search</span>}
          </>
        ) : null}
      </div>
      {results && files.length === 0 && !running && error === null && <div className="zv-search-empty">No results found.</div>}
      <div className="zv-search-results" role="tree" aria-label="Search results">
        {files.map((file) => {
          const folded = collapsed[file.path] === true;
          return (
            <div key={file.path} role="group">
              <div className="zv-search-file" role="treeitem" aria-expanded={!folded} title={file.path} onClick={() => toggleCollapsed(file.path)}>
                {folded ? <ChevronRight size={14} /> : <ChevronDown size={14} />}
                <FileIcon name={baseName(file.path)} className="zv-search-file-icon" />
                <span className="zv-search-file-name">{baseName(file.path)}</span>
                <span className="zv-search-file-folder">{folderOf(file.path, root)}</span>
                {form.showReplace && (
                  <button
                    type="button"
                    className="zv-icon-btn zv-search-file-replace"
                    title="Replace in File"
                    aria-label="Replace in File"
                    onClick={(e) => {
                      e.stopPropagation();
                      void replaceInFiles([file.path]);
                    }}
                  >
                    <Replace size={14} />
                  </button>
                )}
                <span className="zv-search-count">{file.matches.length}</span>
              </div>
              {!folded && file.matches.map((m, i) => <MatchRow key={i} path={file.path} match={m} replacement={replacing} />)}
            </div>
          );
        })}
      </div>
    </div>
  );
}
