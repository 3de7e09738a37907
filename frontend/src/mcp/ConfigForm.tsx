import { X } from "lucide-react";
import { useRef, useState } from "react";
import { api } from "../ipc/api";
import { errorMessage } from "../ipc/errors";
import { keysSettled } from "../ui/lateKeys";
import { notify } from "../ui/notify";
import { useLatest } from "../ui/useLatest";
import { buildInput, draftOf, isStored, newRow, type ConfigDraft, type SecretRow } from "./configForm";
import { refresh, removeServer, startServer } from "./mcpStore";
import type { McpServer } from "../ipc/mcpTypes";
import { isActive, KEYRING } from "./mcpText";

// The configuration of a server, new or existing. Stored values are never sent back to the page:
// a stored row shows "Stored" and keeps its value unless the user types a new one.

const STORED_HELP = " A stored value shows as “Stored”; type to replace it.";

function SecretList({ title, note, placeholder, rows, set }: { title: string; note: string; placeholder: string; rows: SecretRow[]; set: (rows: SecretRow[]) => void }) {
  const change = (key: number, patch: Partial<SecretRow>) => set(rows.map((r) => (r.key === key ? { ...r, ...patch } : r)));
  return (
    <fieldset className="zv-mcp-secrets">
      <legend>{title}</legend>
      <div className="zv-mcp-faint">{note + STORED_HELP}</div>
      {rows.map((row) => (
        <div key={row.key} className="zv-mcp-secret-row">
          <input className="zv-input zv-mcp-mono" aria-label={`${title} name`} placeholder={placeholder} value={row.name} onChange={(e) => change(row.key, { name: e.target.value })} />
          <input
            className="zv-input"
            type="password"
            autoComplete="off"
            aria-label={`${title} value`}
            placeholder={isStored(row) ? "Stored" : undefined}
            title={isStored(row) ? `A value is stored in ${KEYRING}. Type to replace it.` : undefined}
            value={row.value}
            onChange={(e) => change(row.key, { value: e.target.value })}
          />
          <button type="button" className="zv-icon-btn" title="Remove" aria-label="Remove" onClick={() => set(rows.filter((r) => r.key !== row.key))}>
            <X size={14} />
          </button>
        </div>
      ))}
      <div>
        <button type="button" className="zv-btn" onClick={() => set([...rows, newRow()])}>Add</button>
      </div>
    </fieldset>
  );
}

export function ConfigForm({ server, onCreated }: { server: McpServer | null; onCreated?: (id: string) => void }) {
  const [draft, setDraft] = useState<ConfigDraft>(() => draftOf(server));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const edit = (patch: Partial<ConfigDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const stdio = draft.transport === "stdio";

  const latest = useLatest(draft);
  const submitting = useRef(false);
  const save = async () => {
    if (submitting.current) return;
    submitting.current = true;
    try {
      await submit();
    } finally {
      submitting.current = false;
    }
  };

  const submit = async () => {
    setSaving(true);
    // What was typed before the click counts, even when the page takes it after the click.
    await keysSettled();
    const built = buildInput(latest.current);
    if (!built.ok) {
      setError(built.error);
      setSaving(false);
      return;
    }
    setError(null);
    let saved: McpServer;
    try {
      saved = (await api.tools.mcpServerSave({ input: built.input })) as McpServer;
    } catch (e) {
      setError(errorMessage(e));
      setSaving(false);
      return;
    }
    // What was typed is now stored: the form shows the stored rows, never the values.
    setDraft(draftOf(saved));
    setSaving(false);
    await refresh();
    if (server === null) {
      onCreated?.(saved.id);
      await startServer(saved.id);
    } else {
      notify("success", `Saved ${saved.name}.${isActive(server) ? " Restart it to use the new configuration." : ""}`);
    }
  };

  return (
    <form className="zv-mcp-form" onSubmit={(e) => (e.preventDefault(), void save())}>
      <label className="zv-mcp-field">
        <span>Name</span>
        <input className="zv-input" maxLength={100} placeholder="Files" value={draft.name} onChange={(e) => edit({ name: e.target.value })} autoFocus={server === null} />
        {server && (
          <span className="zv-mcp-faint">
            Tool names use the id {server.id}: <span className="zv-mcp-mono">mcp__{server.id}__&lt;tool&gt;</span>.
          </span>
        )}
      </label>
      <fieldset className="zv-mcp-field zv-mcp-type">
        <legend>Type</legend>
        <label>
          <input type="radio" name="zv-mcp-type" checked={stdio} onChange={() => edit({ transport: "stdio" })} />
          Command (stdio): ZUVOFORGE starts it and talks to it over its input and output
        </label>
        <label>
          <input type="radio" name="zv-mcp-type" checked={!stdio} onChange={() => edit({ transport: "http" })} />
          HTTP: a running server's streamable HTTP endpoint
        </label>
      </fieldset>
      {stdio ? (
        <>
          <label className="zv-mcp-field">
            <span>Command</span>
            <input className="zv-input zv-mcp-mono" placeholder="npx" value={draft.command} onChange={(e) => edit({ command: e.target.value })} />
            <span className="zv-mcp-faint">A program on PATH (npx, uvx, node, docker…) or a full path.</span>
          </label>
          <label className="zv-mcp-field">
            <span>Arguments, one per line</span>
            <textarea className="zv-input zv-mcp-mono" rows={4} value={draft.argsText} onChange={(e) => edit({ argsText: e.target.value })} />
          </label>
          <label className="zv-mcp-field">
            <span>Folder (optional)</span>
            <input className="zv-input zv-mcp-mono" placeholder="Open folder, else user folder" value={draft.cwd} onChange={(e) => edit({ cwd: e.target.value })} />
          </label>
          <SecretList
            title="Environment variables"
            note={`Added to the server's environment. The values are kept in ${KEYRING}, never in ZUVOFORGE's database or logs.`}
            placeholder="API_TOKEN"
            rows={draft.env}
            set={(env) => edit({ env })}
          />
        </>
      ) : (
        <>
          <label className="zv-mcp-field">
            <span>URL</span>
            <input className="zv-input zv-mcp-mono" placeholder="https://tools.example.com/mcp" value={draft.url} onChange={(e) => edit({ url: e.target.value })} />
          </label>
          <SecretList
            title="Headers"
            note={`Sent with every request, for example Authorization: Bearer …. The values are kept in ${KEYRING}. OAuth sign-in is not supported yet.`}
            placeholder="Authorization"
            rows={draft.headers}
            set={(headers) => edit({ headers })}
          />
        </>
      )}
      <label className="zv-mcp-field">
        <span>Tool call timeout (seconds)</span>
        <input className="zv-input zv-mcp-narrow" inputMode="decimal" value={draft.timeoutText} onChange={(e) => edit({ timeoutText: e.target.value })} />
      </label>
      {error && <div className="zv-mcp-danger zv-selectable" role="alert">{error}</div>}
      <div className="zv-mcp-buttons">
        <button type="submit" className="zv-btn zv-btn-primary" disabled={saving || draft.name.trim() === ""}>
          {server === null ? "Add and Start" : "Save"}
        </button>
        {server && (
          <button type="button" className="zv-btn zv-btn-danger-text" onClick={() => void removeServer(server)}>Remove Server</button>
        )}
      </div>
    </form>
  );
}
