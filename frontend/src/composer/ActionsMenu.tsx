import { useEffect, useMemo, useRef, useState } from "react";
import { errorMessage } from "../ipc/errors";
import { actionGroups, flatRows, menuFooter, pickerRows, type ComposerAction, type PickerItem } from "./actionsMenu";

// The composer's actions menu: a filter over the grouped actions, and the picker of an action that
// asks for an item (a file, a session). Escape closes; Backspace in an empty filter leaves a picker.

function Highlighted({ text, positions }: { text: string; positions: number[] }) {
  if (positions.length === 0) return <>{text}</>;
  const marked = new Set(positions);
  return (
    <>
      {[...text].map((c, i) => (marked.has(i) ? <b key={i}>{c}</b> : <span key={i}>{c}</span>))}
    </>
  );
}

interface Picking {
  action: ComposerAction;
  items: PickerItem[] | null;
  error: string | null;
}

export function ActionsMenu({ actions, onClose }: { actions: readonly ComposerAction[]; onClose: () => void }) {
  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const [picking, setPicking] = useState<Picking | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  const groups = useMemo(() => (picking ? [] : actionGroups(actions, query)), [actions, query, picking]);
  const rows = useMemo(() => flatRows(groups), [groups]);
  const items = useMemo(() => (picking?.items ? pickerRows(picking.items, query) : []), [picking, query]);
  const count = picking ? items.length : rows.length;

  useEffect(() => input.current?.focus(), [picking]);
  useEffect(() => {
    list.current?.querySelector("[aria-selected=true]")?.scrollIntoView({ block: "nearest" });
  }, [selected]);

  const openPicker = (action: ComposerAction) => {
    const picker = action.picker!;
    setPicking({ action, items: null, error: null });
    setQuery("");
    setSelected(0);
    picker.items().then(
      (loaded) => setPicking((p) => (p?.action === action ? { ...p, items: loaded } : p)),
      (e) => setPicking((p) => (p?.action === action ? { ...p, error: errorMessage(e) } : p)),
    );
  };

  const runAction = (action: ComposerAction) => {
    if (action.disabled) return;
    if (action.picker) return openPicker(action);
    onClose();
    void action.run?.();
  };

  const runRow = (index: number) => {
    if (picking) {
      const row = items[index];
      if (!row) return;
      onClose();
      void picking.action.picker!.choose(row.item);
      return;
    }
    const row = rows[index];
    if (row) runAction(row.action);
  };

  const back = () => {
    setPicking(null);
    setQuery("");
    setSelected(0);
  };

  let index = -1;
  return (
    <div className="zv-actions-menu" role="dialog" aria-label={picking ? picking.action.picker!.placeholder : "Actions"} data-zuvo-over-page>
      <input
        ref={input}
        className="zv-actions-filter"
        aria-label={picking ? picking.action.picker!.placeholder : "Filter actions"}
        placeholder={picking ? picking.action.picker!.placeholder : "Type to filter actions"}
        value={query}
        spellCheck={false}
        onChange={(e) => {
          setQuery(e.target.value);
          setSelected(0);
        }}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown") setSelected((s) => Math.min(count - 1, s + 1));
          else if (e.key === "ArrowUp") setSelected((s) => Math.max(0, s - 1));
          else if (e.key === "Enter") runRow(selected);
          else if (e.key === "Escape") onClose();
          else if (e.key === "Backspace" && picking && query === "") back();
          else return;
          e.preventDefault();
          e.stopPropagation();
        }}
      />
      <div className="zv-actions-list" role="listbox" ref={list}>
        {picking && picking.error && <div className="zv-actions-empty zv-composer-error-text">{picking.error}</div>}
        {picking && !picking.error && picking.items === null && <div className="zv-actions-empty">Loading…</div>}
        {picking && picking.items && items.length === 0 && <div className="zv-actions-empty">No matching items</div>}
        {picking &&
          items.map(({ item, positions }, i) => (
            <div
              key={item.id}
              role="option"
              aria-selected={i === selected}
              className="zv-actions-row"
              onMouseMove={() => i !== selected && setSelected(i)}
              onClick={() => runRow(i)}
            >
              <span className="zv-actions-label"><Highlighted text={item.label} positions={positions} /></span>
              {item.detail && <span className="zv-actions-hint">{item.detail}</span>}
            </div>
          ))}
        {!picking && rows.length === 0 && <div className="zv-actions-empty">No matching actions</div>}
        {!picking &&
          groups.map((group) => (
            <div key={group.category} role="group" aria-label={group.category}>
              <div className="zv-actions-category">{group.category}</div>
              {group.rows.map(({ action, positions }) => {
                index += 1;
                const i = index;
                return (
                  <div
                    key={action.id}
                    role="option"
                    aria-selected={i === selected}
                    aria-disabled={action.disabled ? true : undefined}
                    className="zv-actions-row"
                    title={action.disabled ?? action.hint}
                    onMouseMove={() => i !== selected && setSelected(i)}
                    onClick={() => runAction(action)}
                  >
                    <span className="zv-actions-label"><Highlighted text={action.label} positions={positions} /></span>
                    <span className="zv-actions-hint">{action.disabled ?? action.hint}</span>
                  </div>
                );
              })}
            </div>
          ))}
      </div>
      <div className="zv-actions-footer">{menuFooter(picking !== null)}</div>
    </div>
  );
}
