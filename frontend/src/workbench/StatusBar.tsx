import { Bell, ShieldCheck, ShieldX } from "lucide-react";
import { ui, useUi } from "../ui/useUi";
import { manageTrust, useTrust } from "../workspace/trust";
import { useWorkspace } from "../workspace/workspaceStore";

export function StatusBar() {
  const unread = useUi((s) => s.unread);
  const name = useWorkspace((s) => s.info?.name ?? null);
  const trust = useTrust((s) => s.state);
  return (
    <footer className="zv-statusbar" aria-label="Status Bar">
      {name && (
        <button type="button" className="zv-status-item" title="Workspace: Manage Trust" onClick={() => void manageTrust()}>
          {trust === "trusted" ? <ShieldCheck size={13} /> : <ShieldX size={13} />}
          <span>{trust === "trusted" ? "Trusted" : "Restricted Mode"}</span>
        </button>
      )}
      <span className="zv-status-spacer" />
      <button type="button" className="zv-status-item" title="Notifications" aria-label="Notifications" onClick={() => ui.markRead()}>
        <Bell size={13} />
        {unread > 0 && <span>{unread > 99 ? "99+" : unread}</span>}
      </button>
    </footer>
  );
}
