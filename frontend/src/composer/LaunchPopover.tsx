import { Check } from "lucide-react";
import { useState } from "react";
import type { LaunchChoice, LaunchControls, LaunchKey } from "./launchControls";

// The model, effort and mode popovers of the composer's toolbar. Every pick goes through the pane's
// restart with the new launch settings.

interface Props {
  kind: LaunchKey;
  launch: LaunchControls;
  onPick: (changes: Partial<Record<LaunchKey, string | null>>) => void;
  onClose: () => void;
}

/** The choices, the current one marked; it takes the focus unless a field has it, so Escape closes. */
function Choices({ choices, current, onPick, focus = true }: { choices: readonly LaunchChoice[]; current: string; onPick: (id: string) => void; focus?: boolean }) {
  return (
    <ul className="zv-launch-choices">
      {choices.map((c) => (
        <li key={c.id || "default"}>
          <button
            type="button"
            className="zv-launch-choice"
            aria-current={c.id === current || undefined}
            autoFocus={focus && c.id === current}
            disabled={!!c.disabled}
            title={c.disabled ?? undefined}
            onClick={() => onPick(c.id)}
          >
            <span className="zv-launch-mark">{c.id === current && <Check size={12} />}</span>
            <span className="zv-launch-label">{c.label}</span>
            <span className="zv-launch-detail">{c.disabled ?? c.detail}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}

export function LaunchPopover({ kind, launch, onPick, onClose }: Props) {
  const [model, setModel] = useState(launch.model ?? "");
  const pick = (id: string) => onPick({ [kind]: id.trim() || null });
  const title = kind === "model" ? "Model" : kind === "effort" ? "Reasoning effort" : "Execution mode";
  return (
    <div
      className="zv-composer-popover zv-launch-popover"
      role="dialog"
      aria-label={title}
      data-zuvo-over-page
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        onClose();
      }}
    >
      {kind === "model" && (
        <>
          <strong>Model</strong>
          <form
            className="zv-launch-model"
            onSubmit={(e) => {
              e.preventDefault();
              pick(model);
            }}
          >
            <input autoFocus aria-label="Model name" placeholder="model name or alias" value={model} onChange={(e) => setModel(e.target.value)} />
            <button type="submit" className="zv-btn">Use</button>
          </form>
          <div className="zv-launch-heading">Suggested models</div>
          <Choices choices={launch.models} current={launch.model ?? ""} onPick={pick} focus={false} />
        </>
      )}
      {kind === "effort" && (
        <>
          <strong>Reasoning effort</strong>
          <Choices choices={launch.efforts} current={launch.effort ?? ""} onPick={pick} />
        </>
      )}
      {kind === "mode" && (
        <>
          <strong>
            Execution mode · {launch.agent} applies it at start (it can change inside the session); changing it here restarts the agent.
          </strong>
          <Choices choices={launch.modes} current={launch.mode ?? ""} onPick={pick} />
        </>
      )}
    </div>
  );
}
