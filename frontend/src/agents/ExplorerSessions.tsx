import { ChevronDown, ChevronRight } from "lucide-react";
import { useSessions } from "../sessions/useSessions";
import { ui, useUi } from "../ui/useUi";
import { SessionsList } from "./SessionsList";
import "./agents.css";

// The explorer's sessions section: the session list under the file tree, foldable.

export function ExplorerSessions() {
  const open = useUi((s) => s.explorerSessionsOpen);
  const count = useSessions((s) => s.sessions.length);
  return (
    <section className={`zv-explorer-sessions${open ? " zv-open" : ""}`} aria-label="Sessions">
      <button type="button" className="zv-fold-head zv-section-title" aria-expanded={open} onClick={() => ui.setExplorerSessionsOpen(!open)}>
        {open ? <ChevronDown size={14} /> : <ChevronRight size={14} />}
        <span className="zv-fold-title">Sessions</span>
        <span className="zv-count">{count}</span>
      </button>
      {open && (
        <div className="zv-explorer-sessions-body">
          <SessionsList />
        </div>
      )}
    </section>
  );
}
