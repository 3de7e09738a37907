import { LoaderCircle } from "lucide-react";

/** What a pane shows while its view or its content is still on the way, instead of a blank area. */
export function PaneLoading({ what = "Loading…" }: { what?: string }) {
  return (
    <div className="zv-pane-loading" role="status" aria-live="polite">
      <LoaderCircle size={16} className="zv-spin" aria-hidden="true" />
      <span>{what}</span>
    </div>
  );
}
