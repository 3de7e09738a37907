import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { fuzzyMatch } from "../base/fuzzy";
import { labelWithoutIcons } from "../base/iconLabels";
import { Codicon, IconText } from "../ui/Codicon";
import { quickInputStore, sendQuickInputEvent, useQuickInput, type QuickInputItem } from "../services/quickInputStore";

// The quick input that extensions drive: a pick list or a text input, in the palette's look.

interface ShownRow {
  item: QuickInputItem;
  separator: string | null;
}

function shownRows(items: QuickInputItem[], text: string, onDescription: boolean, onDetail: boolean): ShownRow[] {
  const q = text.trim();
  const rows: ShownRow[] = [];
  let separator: string | null = null;
  for (const item of items) {
    if (item.separator) {
      separator = item.label;
      continue;
    }
    const hit = q.length === 0 || item.alwaysShow || fuzzyMatch(q, labelWithoutIcons(item.label)) !== null ||
      (onDescription && !!item.description && fuzzyMatch(q, labelWithoutIcons(item.description)) !== null) ||
      (onDetail && !!item.detail && fuzzyMatch(q, labelWithoutIcons(item.detail)) !== null);
    if (!hit) continue;
    rows.push({ item, separator });
    separator = null;
  }
  return rows;
}

export function QuickInput() {
  const session = useQuickInput((s) => s.session);
  const state = useQuickInput((s) => s.state);
  const [text, setText] = useState("");
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const lastValue = useRef<string | undefined>(undefined);

  useLayoutEffect(() => {
    if (session === null) return;
    const s = quickInputStore.get().state;
    const value = s?.value ?? "";
    setText(value);
    lastValue.current = s?.value;
    setSelected(0);
    const el = input.current;
    if (!el) return;
    // Focused and selected in the commit that shows the box: a key typed at once reaches it, and a
    // selection made a frame later would have been typed over by the keys that came before it.
    el.value = value;
    el.focus();
    const sel = s?.valueSelection;
    if (sel) el.setSelectionRange(sel[0], sel[1]);
    else el.select();
  }, [session]);

  useEffect(() => {
    if (state && state.value !== lastValue.current) {
      lastValue.current = state.value;
      setText(state.value ?? "");
    }
  }, [state]);

  const pick = state?.kind === "pick";
  const rows = useMemo(() => (pick && state ? shownRows(state.items ?? [], text, !!state.matchOnDescription, !!state.matchOnDetail) : []), [pick, state, text]);
  const selection = state?.selectedItems ?? (state?.items ?? []).filter((i) => i.picked).map((i) => i.id);

  useEffect(() => {
    const active = state?.activeItems?.[0];
    if (!active) return;
    const at = rows.findIndex((r) => r.item.id === active);
    if (at >= 0) setSelected(at);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state?.activeItems]);

  useEffect(() => {
    const row = rows[selected];
    if (pick && row) sendQuickInputEvent({ type: "active", ids: [row.item.id] });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected, rows[selected]?.item.id]);

  if (session === null || !state) return null;
  const toggle = (id: string) => {
    const next = selection.includes(id) ? selection.filter((x) => x !== id) : [...selection, id];
    quickInputStore.set({ session, state: { ...state, selectedItems: next } });
    sendQuickInputEvent({ type: "selection", ids: next });
  };
  const accept = (index = selected) => {
    if (state.enabled === false) return;
    const row = rows[index];
    if (pick && !state.canSelectMany && row) sendQuickInputEvent({ type: "selection", ids: [row.item.id] });
    sendQuickInputEvent({ type: "accept" });
  };
  const buttons = state.buttons ?? [];
  const severity = state.validationSeverity ?? 3;
  const header = state.title || state.step !== undefined || buttons.length > 0;
  const step = state.step !== undefined ? (state.totalSteps !== undefined ? `${state.step}/${state.totalSteps}` : `${state.step}`) : null;
  const button = (b: (typeof buttons)[number], index: number) => (
    <button key={index} type="button" className="zv-icon-btn" title={b.tooltip ?? (b.back ? "Back" : undefined)} onClick={() => sendQuickInputEvent({ type: "button", index })}>
      {b.back ? "←" : <IconText text={b.icon ? `$(${b.icon})` : "•"} />}
    </button>
  );

  return (
    <div className="zv-palette-layer" onMouseDown={(e) => e.target === e.currentTarget && !state.ignoreFocusOut && sendQuickInputEvent({ type: "hide" })}>
      <div className="zv-palette zv-quick-input" role="dialog" aria-label={state.title ?? "Quick Input"}>
        {header && (
          <div className="zv-qi-header">
            {buttons.map((b, i) => (b.back ? button(b, i) : null))}
            <span className="zv-qi-header-title">{state.title}</span>
            {step && <span className="zv-palette-right">{step}</span>}
            {buttons.map((b, i) => (!b.back ? button(b, i) : null))}
          </div>
        )}
        <input
          ref={input}
          className={`zv-input zv-palette-input${state.validationMessage && severity === 3 ? " zv-invalid" : ""}`}
          type={state.password ? "password" : "text"}
          value={text}
          placeholder={state.placeholder}
          aria-invalid={!!state.validationMessage && severity === 3}
          spellCheck={false}
          onChange={(e) => {
            setText(e.target.value);
            lastValue.current = e.target.value;
            setSelected(0);
            sendQuickInputEvent({ type: "value", value: e.target.value });
          }}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Escape") sendQuickInputEvent({ type: "hide" });
            else if (e.key === "ArrowDown") setSelected((s) => Math.min(rows.length - 1, s + 1));
            else if (e.key === "ArrowUp") setSelected((s) => Math.max(0, s - 1));
            else if (e.key === " " && e.ctrlKey && pick && state.canSelectMany && rows[selected]) toggle(rows[selected].item.id);
            else if (e.key === "Enter") accept();
            else return;
            e.preventDefault();
          }}
        />
        {state.busy && <span role="img" aria-label="Working"><Codicon name="sync" spin /></span>}
        {state.validationMessage && <div className="zv-qi-message" data-severity={severity}>{state.validationMessage}</div>}
        {!pick && state.prompt && <div className="zv-qi-message">{state.prompt}</div>}
        {pick && (
          <div className="zv-palette-list" role="listbox">
            {rows.length === 0 && !state.busy && <div className="zv-palette-empty">No matching results</div>}
            {rows.map(({ item, separator }, i) => (
              <div key={item.id}>
                {separator !== null && <div className="zv-qi-separator">{separator}</div>}
                <div
                  role="option"
                  aria-selected={i === selected}
                  className={`zv-palette-row${i === selected ? " zv-selected" : ""}`}
                  onMouseMove={() => i !== selected && setSelected(i)}
                  onClick={() => (state.canSelectMany ? toggle(item.id) : (setSelected(i), accept(i)))}
                >
                  {state.canSelectMany && <input type="checkbox" readOnly checked={selection.includes(item.id)} tabIndex={-1} />}
                  <span className="zv-palette-label"><IconText text={item.label} /></span>
                  {item.description && <span className="zv-palette-detail"><IconText text={item.description} /></span>}
                  {(item.buttons ?? []).map((b, index) => (
                    <button key={index} type="button" className="zv-icon-btn zv-qi-item-btn" title={b.tooltip}
                      onClick={(e) => {
                        e.stopPropagation();
                        sendQuickInputEvent({ type: "itemButton", item: item.id, index });
                      }}>
                      <IconText text={b.icon ? `$(${b.icon})` : "•"} />
                    </button>
                  ))}
                </div>
              </div>
            ))}
          </div>
        )}
        {pick && state.canSelectMany && (
          <div className="zv-dialog-buttons">
            <button type="button" className="zv-btn zv-btn-primary" onClick={() => sendQuickInputEvent({ type: "accept" })}>OK</button>
          </div>
        )}
      </div>
    </div>
  );
}
