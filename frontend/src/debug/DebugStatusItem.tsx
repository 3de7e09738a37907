import { Bug } from "lucide-react";
import { commands } from "../commands/registry";
import { useDebug } from "./debugStore";

/** While a debug session is active: "Debugging <name>", opening Run and Debug. */
export function DebugStatusItem() {
  const name = useDebug((s) => s.sessions.find((x) => x.id === s.activeId)?.name ?? null);
  if (name === null) return null;
  return (
    <button type="button" className="zv-status-item" title="Debug session — show Run and Debug" data-status="debug"
      onClick={() => void commands.runById("workbench.view.debug")}>
      <Bug size={13} /> <span style={{ maxWidth: 160, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}>Debugging {name}</span>
    </button>
  );
}
