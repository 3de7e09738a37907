import { useEffect, useState } from "react";
import type { SettingDef, SettingValue } from "../settings/defs";
import { set, useSettings } from "../settings/useSettings";
import { enumLabel } from "./filter";

// One workbench setting: its texts, its scope marks and the control for its type.

export type Scope = "user" | "workspace";

function NumberControl({ def, value, onCommit }: { def: SettingDef; value: number; onCommit: (v: number) => void }) {
  const [text, setText] = useState(String(value));
  useEffect(() => setText(String(value)), [value]);
  if (def.rule.type !== "number") return null;
  const { min, max } = def.rule;
  const n = Number(text);
  const valid = text.trim() !== "" && Number.isFinite(n) && n >= min && n <= max;
  const commit = () => valid && n !== value && onCommit(n);
  return (
    <span className="zv-setting-control">
      <input className={`zv-input zv-setting-number${valid ? "" : " zv-invalid"}`} type="text" inputMode="decimal" value={text} aria-label={def.label}
        onChange={(e) => setText(e.target.value)} onBlur={commit} onKeyDown={(e) => e.key === "Enter" && commit()} />
      {!valid && <span className="zv-setting-error">Must be {min}–{max}</span>}
    </span>
  );
}

function TextControl({ def, value, onCommit }: { def: SettingDef; value: string; onCommit: (v: string) => void }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const commit = () => text !== value && onCommit(text);
  return <input className="zv-input zv-setting-text" value={text} aria-label={def.label} onChange={(e) => setText(e.target.value)} onBlur={commit} onKeyDown={(e) => e.key === "Enter" && commit()} />;
}

export function SettingRow({ def, scope }: { def: SettingDef; scope: Scope }) {
  const own = useSettings((s) => (scope === "user" ? s.user : s.workspace)[def.key]);
  const other = useSettings((s) => (scope === "user" ? s.workspace : s.user)[def.key]);
  const effective = useSettings((s) => s.effective[def.key]);
  const [more, setMore] = useState(false);
  const value = own ?? effective;
  const save = (v: SettingValue | undefined) => void set(scope, def.key, v);
  const text = more || !def.summary ? def.description : def.summary;
  const rule = def.rule;
  return (
    <div className={`zv-setting${own !== undefined ? " zv-modified" : ""}`} data-setting={def.key}>
      <div className="zv-setting-head" title={def.key}>
        <span className="zv-muted">{def.section}: </span>
        <strong>{def.label}</strong>
        {own !== undefined && <span className="zv-setting-mark">Modified</span>}
        {own === undefined && other !== undefined && <span className="zv-setting-mark">{scope === "user" ? "Also modified in Workspace" : "Also modified in User"}</span>}
        {own !== undefined && (
          <button type="button" className="zv-link-btn" onClick={() => save(undefined)}>Reset to default</button>
        )}
      </div>
      <div className="zv-setting-body">
        {rule.type === "boolean" && <input type="checkbox" checked={value === true} aria-label={def.label} onChange={(e) => save(e.target.checked)} />}
        <span className="zv-setting-text-help">
          {text}
          {def.summary && def.summary !== def.description && (
            <button type="button" className="zv-link-btn" onClick={() => setMore(!more)}>{more ? "Less" : "More"}</button>
          )}
          {scope === "user" && other !== undefined && <span className="zv-setting-warning"> The folder's workspace setting is used instead.</span>}
        </span>
      </div>
      {rule.type === "enum" && (
        <select className="zv-input zv-setting-select" value={String(value)} aria-label={def.label} onChange={(e) => save(e.target.value)}>
          {rule.values.map((v) => <option key={v} value={v}>{enumLabel(def, v)}</option>)}
        </select>
      )}
      {rule.type === "number" && <NumberControl def={def} value={Number(value)} onCommit={save} />}
      {rule.type === "string" && <TextControl def={def} value={String(value ?? "")} onCommit={save} />}
    </div>
  );
}
