import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { commands } from "../commands/registry";
import { useRegistryVersion } from "../commands/useRegistry";
import { activeEditorStore } from "../editor/activeEditor";
import { openFile } from "../documents/openFile";
import { useStore } from "../store/store";
import { notify } from "../ui/notify";
import { ui, useUi } from "../ui/useUi";
import { firstRoot, useWorkspace } from "../workspace/workspaceStore";
import { useFileList } from "./fileList";
import { FileIcon } from "../ui/FileIcon";
import { noteFocusBeforePalette, returnFocusWhenSettled } from "./focusReturn";
import { Highlighted } from "./Highlighted";
import { noteCommandRun, recentCommands } from "./recent";
import { commandRows, fileRows, initialText, lineRows, modeOfText, pickRows, type PaletteRow } from "./rows";
import "./palette.css";

// The palette: files by name, commands, go to line, and pickers that other views hand to it.

function runCommand(id: string): Promise<unknown> {
  noteCommandRun(id);
  return commands.runById(id);
}

export function Palette() {
  const palette = useUi((s) => s.palette);
  const [text, setText] = useState("");
  const [selected, setSelected] = useState(0);
  const [pendingEnter, setPendingEnter] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const hasFolder = useWorkspace((s) => s.info !== null);
  const editor = useStore(activeEditorStore, (s) => s.editor);
  const registryVersion = useRegistryVersion();

  useLayoutEffect(() => {
    if (!palette) return;
    setText(palette.pick ? palette.text : initialText(palette.mode, palette.text));
    setPendingEnter(false);
    const current = palette.pick?.items.findIndex((i) => i.current) ?? -1;
    setSelected(Math.max(0, current));
    noteFocusBeforePalette();
    input.current?.focus();
  }, [palette]);

  const { mode, query } = modeOfText(text, !!palette?.pick);
  const files = useFileList(!!palette && mode === "files" && hasFolder);

  const rows: PaletteRow[] = useMemo(() => {
    if (!palette) return [];
    if (mode === "pick") {
      const picker = palette.pick!;
      return pickRows(picker.items, query, picker.custom, (item) => picker.resolve(item));
    }
    if (mode === "commands") return commandRows(commands, recentCommands(), query, editor, runCommand);
    if (mode === "line") return lineRows(query, editor);
    if (!hasFolder) return [{ key: "none", label: "Open a folder to search files.", positions: [], run: () => undefined }];
    return files ? fileRows(files.files, firstRoot(), query, (path) => openFile(path) !== null) : [];
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [palette, mode, query, files, hasFolder, editor, registryVersion]);

  const choose = (row: PaletteRow | undefined) => {
    if (!row || row.disabled) return;
    const picking = mode === "pick";
    if (!picking) ui.closePalette();
    const ran = Promise.resolve()
      .then(() => row.run())
      .catch((error: unknown) => notify("error", error instanceof Error ? error.message : String(error)));
    if (!picking) returnFocusWhenSettled(ran);
  };

  useEffect(() => {
    if (pendingEnter && files) {
      setPendingEnter(false);
      choose(rows[0]);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pendingEnter, files]);

  useEffect(() => {
    list.current?.querySelector(`[data-index="${selected}"]`)?.scrollIntoView({ block: "nearest" });
  }, [selected]);

  if (!palette) return null;
  const clamp = (i: number) => Math.max(0, Math.min(rows.length - 1, i));
  const footer = mode === "files" && files?.truncated ? "Large workspace: only the first 100,000 files are searchable." : null;

  return (
    <div className="zv-palette-layer" onMouseDown={(e) => {
        if (e.target !== e.currentTarget) return;
        ui.closePalette();
        returnFocusWhenSettled();
      }}>
      <div className="zv-palette" role="dialog" aria-label="Command Palette">
        {palette.pick?.title && <div className="zv-palette-title">{palette.pick.title}</div>}
        <input
          ref={input}
          className="zv-input zv-palette-input"
          value={text}
          placeholder={palette.pick?.placeholder ?? (mode === "files" ? "Search files by name (append : to go to a line, > for commands)" : "")}
          aria-label="Palette input"
          spellCheck={false}
          onChange={(e) => {
            setText(e.target.value);
            setSelected(0);
          }}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Escape") {
              e.preventDefault();
              ui.closePalette();
              returnFocusWhenSettled();
            } else if (e.key === "ArrowDown") {
              e.preventDefault();
              setSelected((s) => clamp(s + 1));
            } else if (e.key === "ArrowUp") {
              e.preventDefault();
              setSelected((s) => clamp(s - 1));
            } else if (e.key === "Enter") {
              e.preventDefault();
              if (mode === "files" && hasFolder && !files) setPendingEnter(true);
              else choose(rows[selected]);
            }
          }}
        />
        <div ref={list} className="zv-palette-list" role="listbox">
          {rows.length === 0 && !(mode === "files" && hasFolder && !files) && <div className="zv-palette-empty">No matching results</div>}
          {rows.map((row, i) => (
            <div
              key={row.key}
              data-index={i}
              role="option"
              aria-selected={i === selected}
              aria-disabled={row.disabled || undefined}
              className={`zv-palette-row${i === selected ? " zv-selected" : ""}${row.disabled ? " zv-disabled" : ""}`}
              onMouseMove={() => i !== selected && setSelected(i)}
              onClick={() => choose(row)}
            >
              {row.file && <FileIcon name={row.label} className="zv-palette-icon" />}
              <span className="zv-palette-label">
                <Highlighted text={row.label} positions={row.positions} />
              </span>
              {row.detail && <span className="zv-palette-detail">{row.detail}</span>}
              {row.right && <span className="zv-palette-right">{row.right}</span>}
            </div>
          ))}
        </div>
        {footer && <div className="zv-palette-footer">{footer}</div>}
      </div>
    </div>
  );
}
