import { TriangleExclamationPoint, X } from "lucide-react";
import { useEffect, useState } from "react";
import { useSettings } from "../settings/useSettings";
import { decideTrust, TRUST_CONSEQUENCE, useTrust } from "./trust";
import { useWorkspace } from "./workspaceStore";

/** A bar under the title bar while the open folder is not trusted. */
export default function TrustBanner() {
  const root = useWorkspace((s) => s.info?.roots[0] ?? null);
  const trustRoot = useTrust((s) => s.root);
  const state = useTrust((s) => s.state);
  const ignored = useSettings((s) => s.ignoredWorkspaceSettings);
  const [hiddenFor, setHiddenFor] = useState<string | null>(null);
  const [deciding, setDeciding] = useState(false);
  // Hidden until another folder is opened: coming back to this one shows it again.
  useEffect(() => setHiddenFor((hidden) => (hidden === root ? hidden : null)), [root]);
  if (!root || trustRoot !== root || state === null || state === "trusted" || hiddenFor === root) return null;
  const decide = (trusted: boolean) => {
    setDeciding(true);
    void decideTrust(trusted).finally(() => setDeciding(false));
  };
  return (
    <div className="zv-trust-banner" role="region" aria-label="Workspace trust" title={`In Restricted Mode ${TRUST_CONSEQUENCE}.`}>
      <TriangleExclamationPoint size={14} className="zv-trust-mark" />
      <span className="zv-trust-text">
        <b>Restricted Mode</b>
        {state === "undecided" ? `. Do you trust the files in this folder? Until you do, ${TRUST_CONSEQUENCE}` : `: ${TRUST_CONSEQUENCE}`}
        {ignored.length > 0 && (
          <>
            {" — ignored here: "}
            <span className="zv-trust-ignored">{ignored.join(", ")}</span>
          </>
        )}
        .
      </span>
      <button type="button" className="zv-btn zv-btn-primary" disabled={deciding} onClick={() => decide(true)}>
        Trust this folder
      </button>
      {state === "undecided" ? (
        <button type="button" className="zv-btn" disabled={deciding} onClick={() => decide(false)}>
          Stay in Restricted Mode
        </button>
      ) : (
        <button
          type="button"
          className="zv-icon-btn"
          disabled={deciding}
          title="Hide this notice (Workspace: Manage Trust changes the mode)"
          aria-label="Hide this notice (Workspace: Manage Trust changes the mode)"
          onClick={() => setHiddenFor(root)}
        >
          <X size={14} />
        </button>
      )}
    </div>
  );
}
