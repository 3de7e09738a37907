import { api } from "../ipc/api";

/** Shows a file in the desktop's file manager; the panes offer it where a file failed to show. */
export function RevealButton({ path }: { path: string }) {
  return (
    <button type="button" className="zv-btn" onClick={() => void api.workspace.fsReveal({ path }).catch(() => undefined)}>
      Reveal in File Explorer
    </button>
  );
}
