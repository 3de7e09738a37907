import { useEffect, useState } from "react";
import { configurationStore, updateConfiguration, USER, WORKSPACE } from "../settings/configuration";
import { controlKind, type ExtensionSetting } from "../settings/extensionSettings";
import { useStore } from "../store/store";
import type { Scope } from "./SettingRow";

// One setting an extension declares: its title, description and the control its schema asks for.

const enumDescription = (setting: ExtensionSetting, index: number): string | undefined => {
  const list = setting.schema.markdownEnumDescriptions ?? setting.schema.enumDescriptions;
  return Array.isArray(list) && typeof list[index] === "string" ? list[index] : undefined;
};

function NumberField({ setting, value, integer, onCommit }: { setting: ExtensionSetting; value: unknown; integer: boolean; onCommit: (v: number) => void }) {
  const [text, setText] = useState(value === undefined ? "" : String(value));
  useEffect(() => setText(value === undefined ? "" : String(value)), [value]);
  const { minimum, maximum } = setting.schema;
  const commit = () => {
    const n = Number(text);
    if (text.trim() === "" || !Number.isFinite(n)) return;
    const next = integer ? Math.round(n) : n;
    if (next !== value) onCommit(next);
  };
  return (
    <input className="zv-input zv-setting-number" type="number" value={text} aria-label={setting.title}
      min={typeof minimum === "number" ? minimum : undefined} max={typeof maximum === "number" ? maximum : undefined}
      step={integer ? 1 : "any"} onChange={(e) => setText(e.target.value)} onBlur={commit} />
  );
}

function TextField({ setting, value, onCommit }: { setting: ExtensionSetting; value: unknown; onCommit: (v: string) => void }) {
  const shown = typeof value === "string" ? value : "";
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  return <input className="zv-input zv-setting-text" value={text} aria-label={setting.title} onChange={(e) => setText(e.target.value)} onBlur={() => text !== shown && onCommit(text)} />;
}

function JsonField({ setting, value, onCommit }: { setting: ExtensionSetting; value: unknown; onCommit: (v: unknown) => void }) {
  const shown = JSON.stringify(value ?? null, null, 2);
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  let parsed: { value: unknown } | null = null;
  try {
    parsed = { value: JSON.parse(text) };
  } catch {
    parsed = null;
  }
  return (
    <span className="zv-setting-control">
      <textarea className={`zv-input zv-setting-json${parsed ? "" : " zv-invalid"}`} rows={Math.min(10, text.split("\n").length)} value={text} aria-label={setting.title}
        onChange={(e) => setText(e.target.value)} onBlur={() => parsed && text !== shown && onCommit(parsed.value)} />
      {!parsed && <span className="zv-setting-error">Not valid JSON</span>}
    </span>
  );
}

export function ExtensionSettingRow({ setting, scope }: { setting: ExtensionSetting; scope: Scope }) {
  const own = useStore(configurationStore, (s) => (scope === "user" ? s.user : s.workspace)[setting.key]);
  const user = useStore(configurationStore, (s) => s.user[setting.key]);
  const workspace = useStore(configurationStore, (s) => s.workspace[setting.key]);
  const value = own !== undefined ? own : scope === "workspace" && user !== undefined ? user : setting.schema.default;
  const save = (next: unknown) => void updateConfiguration(setting.key, next ?? null, scope === "user" ? USER : WORKSPACE, null);
  const kind = controlKind(setting.schema);
  const values = Array.isArray(setting.schema.enum) ? setting.schema.enum : [];
  const selected = values.findIndex((v) => JSON.stringify(v) === JSON.stringify(value));
  return (
    <div className={`zv-setting${own !== undefined ? " zv-modified" : ""}`} data-setting={setting.key}>
      <div className="zv-setting-head" title={setting.key}>
        <strong>{setting.title}</strong>
        {own !== undefined && <button type="button" className="zv-link-btn" onClick={() => save(null)}>Reset to default</button>}
      </div>
      <div className="zv-setting-body">
        {kind === "boolean" && (
          <label className="zv-setting-control">
            <input type="checkbox" checked={value === true} onChange={(e) => save(e.target.checked)} />
            Enabled
          </label>
        )}
        <span className="zv-setting-text-help">
          {setting.description}
          {scope === "user" && workspace !== undefined && <span className="zv-setting-warning"> (Overridden by workspace settings.)</span>}
        </span>
      </div>
      {kind === "enum" && (
        <select className="zv-input zv-setting-select" value={selected} aria-label={setting.title} onChange={(e) => save(values[Number(e.target.value)])}>
          {selected < 0 && <option value={-1} />}
          {values.map((v, i) => <option key={i} value={i} title={enumDescription(setting, i)}>{JSON.stringify(v)}</option>)}
        </select>
      )}
      {(kind === "number" || kind === "integer") && <NumberField setting={setting} value={value} integer={kind === "integer"} onCommit={save} />}
      {kind === "string" && <TextField setting={setting} value={value} onCommit={save} />}
      {kind === "json" && <JsonField setting={setting} value={value} onCommit={save} />}
    </div>
  );
}
