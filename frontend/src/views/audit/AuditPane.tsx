import { RefreshCw } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { dockApi } from "../../dock/dock";
import { api } from "../../ipc/api";
import { errorMessage } from "../../ipc/errors";
import "./audit.css";

// What the back end recorded locally: deletes, moves, commits, terminal launches and the like.

export interface AuditEntry {
  id: number;
  tsMs: number;
  actor: string;
  action: string;
  target?: string | null;
  detail?: string | null;
}

const LIMIT = 500;

export function AuditPane({ id }: { id?: string }) {
  const [entries, setEntries] = useState<AuditEntry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const load = useCallback(() => {
    api.core.auditList({ limit: LIMIT }).then(
      (rows) => {
        setEntries(Array.isArray(rows) ? (rows as AuditEntry[]) : []);
        setError(null);
      },
      (e: unknown) => setError(errorMessage(e)),
    );
  }, []);
  useEffect(load, [load]);
  // Read again each time the pane comes back into view (another tab of its group was in front).
  useEffect(() => {
    const panel = id ? dockApi()?.getPanel(id) : undefined;
    const sub = panel?.api.onDidVisibilityChange((e) => e.isVisible && load());
    return () => sub?.dispose();
  }, [id, load]);
  return (
    <div className="zv-audit">
      <div className="zv-audit-head">
        <h2>Audit Log</h2>
        <button type="button" className="zv-icon-btn" title="Refresh" aria-label="Refresh" onClick={load}>
          <RefreshCw size={14} />
        </button>
      </div>
      <p className="zv-audit-note">Deletes, moves, bulk replaces, discards, commits and terminal launches are recorded locally. Nothing here leaves this machine.</p>
      {error !== null && <div className="zv-audit-error zv-selectable">{error}</div>}
      {entries !== null && entries.length === 0 && error === null && <div className="zv-audit-empty">No entries yet.</div>}
      {entries !== null && entries.length > 0 && (
        <table className="zv-audit-table zv-selectable">
          <thead>
            <tr><th>Time</th><th>Actor</th><th>Action</th><th>Target / detail</th></tr>
          </thead>
          <tbody>
            {entries.map((e) => (
              <tr key={e.id}>
                <td>{new Date(e.tsMs).toLocaleString()}</td>
                <td>{e.actor}</td>
                <td className="zv-mono">{e.action}</td>
                <td>
                  {e.target && <div>{e.target}</div>}
                  {e.detail && <div className="zv-audit-detail">{e.detail}</div>}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
