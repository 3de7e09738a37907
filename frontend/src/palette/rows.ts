import type { CommandRegistry } from "../commands/registry";
import type { FocusedCodeEditor } from "../editor/activeEditor";
import type { PickItem } from "../ui/useUi";
import { prepareList, rankItems, rankPrepared, type PreparedList } from "../base/fuzzy";

// The rows of each palette mode, worked out from the text; the component only draws them.

export type PaletteMode = "commands" | "files" | "line" | "pick";

export interface PaletteRow {
  key: string;
  label: string;
  /** Matched positions in `label`. */
  positions: number[];
  detail?: string;
  right?: string;
  disabled?: boolean;
  /** A workspace file: the row shows the icon of its type. */
  file?: boolean;
  run: () => unknown;
}

export const ROW_LIMIT = 200;
export const FILE_ROW_LIMIT = 100;

export function modeOfText(text: string, picking: boolean): { mode: PaletteMode; query: string } {
  if (picking) return { mode: "pick", query: text };
  if (text.startsWith(">")) return { mode: "commands", query: text.slice(1) };
  if (text.startsWith(":")) return { mode: "line", query: text.slice(1) };
  return { mode: "files", query: text };
}

export function initialText(mode: PaletteMode, initial: string): string {
  if (mode === "commands") return `>${initial}`;
  if (mode === "line") return `:${initial}`;
  return initial;
}

export function commandRows(
  registry: CommandRegistry,
  recent: readonly string[],
  query: string,
  editor: FocusedCodeEditor | null,
  run: (id: string) => unknown,
): PaletteRow[] {
  const rows: PaletteRow[] = [];
  for (const c of registry.list()) {
    if (c.hidden || (c.when && !c.when())) continue;
    const chord = registry.effectiveChord(c.id);
    rows.push({ key: c.id, label: c.category ? `${c.category}: ${c.title}` : c.title, positions: [], right: chord ? registry.chordLabel(chord) : undefined, run: () => run(c.id) });
  }
  for (const action of editor?.actions() ?? []) {
    if (!action.label) continue;
    rows.push({ key: `editor:${action.id}`, label: `Editor: ${action.label}`, positions: [], run: () => {
      editor!.focus();
      return action.run();
    } });
  }
  if (query.trim().length > 0) return rankItems(rows, query, (r) => r.label, ROW_LIMIT).map(({ item, match }) => ({ ...item, positions: match.positions }));
  const recentRows = recent.map((id) => rows.find((r) => r.key === id)).filter((r): r is PaletteRow => !!r);
  const rest = rows.filter((r) => !recent.includes(r.key)).sort((a, b) => a.label.localeCompare(b.label));
  return [...recentRows, ...rest];
}

export function lineRows(query: string, editor: FocusedCodeEditor | null): PaletteRow[] {
  if (!editor) return [{ key: "none", label: "Open a file to go to a line.", positions: [], run: () => undefined }];
  const count = editor.lineCount();
  const [lineText, columnText] = query.split(":");
  const line = Number.parseInt(lineText?.trim() ?? "", 10);
  if (!Number.isFinite(line)) return [{ key: "hint", label: `Type a line number between 1 and ${count}`, positions: [], run: () => undefined }];
  const l = Math.min(count, Math.max(1, line));
  const column = Number.parseInt(columnText?.trim() ?? "", 10);
  const c = Number.isFinite(column) ? Math.max(1, column) : null;
  return [{
    key: "go",
    label: c === null ? `Go to line ${l}` : `Go to line ${l}, column ${c}`,
    positions: [],
    run: () => {
      editor.goTo(l, c ?? 1);
      editor.focus();
    },
  }];
}

/** The path shown and matched for a file: relative to the first root, else the whole path. */
export function relativePath(path: string, root: string | null): string {
  if (!root) return path;
  const base = root.replace(/\/+$/, "");
  return path.startsWith(`${base}/`) ? path.slice(base.length + 1) : path;
}

// The file list prepared for matching, kept while the list and the root stay the same.
const preparedFiles = new WeakMap<readonly string[], { root: string | null; list: PreparedList<string> }>();

function preparedFileList(files: readonly string[], root: string | null): PreparedList<string> {
  const cached = preparedFiles.get(files);
  if (cached && cached.root === root) return cached.list;
  const list = prepareList(files, (p) => relativePath(p, root));
  preparedFiles.set(files, { root, list });
  return list;
}

export function fileRows(files: readonly string[], root: string | null, query: string, open: (path: string) => unknown): PaletteRow[] {
  const toRow = (path: string, positions: number[]): PaletteRow => {
    const rel = relativePath(path, root);
    const cut = rel.lastIndexOf("/") + 1;
    return {
      key: path,
      label: rel.slice(cut),
      positions: positions.filter((p) => p >= cut).map((p) => p - cut),
      detail: cut > 0 ? rel.slice(0, cut - 1) : undefined,
      file: true,
      run: () => open(path),
    };
  };
  if (query.trim().length === 0) return files.slice(0, FILE_ROW_LIMIT).map((p) => toRow(p, []));
  return rankPrepared(preparedFileList(files, root), query, FILE_ROW_LIMIT).map(({ item, match }) => toRow(item, match.positions));
}

export function pickRows(items: readonly PickItem[], query: string, custom: ((text: string) => string) | undefined, choose: (item: PickItem) => void): PaletteRow[] {
  const toRow = (item: PickItem, positions: number[]): PaletteRow => ({
    key: item.id,
    label: item.label,
    positions,
    detail: item.detail ?? item.description,
    right: item.disabled ?? (item.current ? "current" : undefined),
    disabled: item.disabled !== undefined,
    run: () => choose(item),
  });
  const q = query.trim();
  const rows = q.length > 0 ? rankItems(items, q, (i) => i.label, ROW_LIMIT).map(({ item, match }) => toRow(item, match.positions)) : items.map((i) => toRow(i, []));
  if (custom && q.length > 0 && !items.some((i) => i.id === q || i.label === q)) {
    rows.push({ key: "\u0000custom", label: custom(q), positions: [], run: () => choose({ id: q, label: q }) });
  }
  return rows;
}
