import { ShieldCheck, ShieldX } from "lucide-react";
import { EditorItems } from "./EditorItems";
import { BrandItem, ProblemsItem, SessionsItem } from "./WorkbenchItems";
import { AutoSaveItem, MachineLoadItem, NotificationsItem, StreamModeItem, ZoomItem } from "./StatusItems";
import { manageTrust, useTrust } from "../workspace/trust";
import { useWorkspace } from "../workspace/workspaceStore";
import { DictationStatusItem } from "../voice/DictationStatusItem";
import { UpdateStatusItem } from "../updates/UpdateStatusItem";
import { TasksStatusItem } from "../tasks/TasksStatusItem";
import { DebugStatusItem } from "../debug/DebugStatusItem";
import { ExtensionStatusItems } from "../exthost/ExtensionStatusItems";

export function StatusBar() {
  const name = useWorkspace((s) => s.info?.name ?? null);
  const trust = useTrust((s) => s.state);
  return (
    <footer className="zv-statusbar" aria-label="Status Bar">
      <BrandItem />
      {name && (
        <button type="button" className="zv-status-item" title="Workspace: Manage Trust" onClick={() => void manageTrust()}>
          {trust === "trusted" ? <ShieldCheck size={13} /> : <ShieldX size={13} />}
          <span>{trust === "trusted" ? "Trusted" : "Restricted Mode"}</span>
        </button>
      )}
      <ProblemsItem />
      <SessionsItem />
      <TasksStatusItem />
      <DebugStatusItem />
      <ExtensionStatusItems />
      <span className="zv-status-spacer" />
      <EditorItems />
      <MachineLoadItem />
      <UpdateStatusItem />
      <ZoomItem />
      <StreamModeItem />
      <AutoSaveItem />
      <DictationStatusItem />
      <NotificationsItem />
    </footer>
  );
}
