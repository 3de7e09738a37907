import { Download } from "lucide-react";
import { useStore } from "../store/store";
import { restartToUpdate } from "./updateActions";
import { downloadText, updateStore } from "./updateStore";

/** The status bar's update item: the download's progress, then Restart to Update; otherwise nothing. */
export function UpdateStatusItem() {
  const status = useStore(updateStore, (s) => s.status);
  const downloading = downloadText(status);
  if (downloading !== null) {
    return (
      <span className="zv-status-item zv-status-static" title={`Downloading ZUVOFORGE ${status.version}`}>
        {downloading}
      </span>
    );
  }
  if (status.state !== "ready") return null;
  return (
    <button type="button" className="zv-status-item" onClick={() => void restartToUpdate()}
      title={`ZUVOFORGE ${status.version} is downloaded and its signature checked. Click to restart into it.`}
      aria-label={`Restart to update to ${status.version}`}>
      <Download size={13} style={{ color: "var(--zv-accent)" }} /> Restart to Update
    </button>
  );
}
