import { ShieldCheck } from "lucide-react";
import { launchLabels, type LaunchControls, type LaunchKey } from "./launchControls";

// The toolbar's pills: the agent's model and effort, the pane's KESTRIX toggle and the mode. A pill
// opens its popover; the toggle turns verified runs on and off, and a right-click opens its settings.

interface KestrixToggle {
  on: boolean;
  /** The folder's verification command, for the tip. */
  command: string;
  toggle: () => void;
  openSettings: () => void;
}

interface Props {
  launch: LaunchControls | null;
  /** The open popover. */
  open: string | null;
  toggle: (which: LaunchKey) => void;
  kestrix: KestrixToggle | null;
}

function kestrixTip(on: boolean, command: string): string {
  return on ? `KESTRIX on: verified with ${command.trim() || "(no command set)"}; click to turn off` : "KESTRIX: ZUVO runs your tests after the agent and sends failures back";
}

export function SettingPills({ launch, open, toggle, kestrix }: Props) {
  const labels = launch && launchLabels(launch);
  const pill = (kind: LaunchKey, tip: string) =>
    launch &&
    labels && (
      <button type="button" className="zv-pill" title={launch.off[kind] ?? tip} disabled={!!launch.off[kind]} aria-expanded={open === kind} onClick={() => toggle(kind)}>
        {labels[kind]}
      </button>
    );
  return (
    <>
      {pill("model", `Model: ${launch?.model || "the agent's default"}`)}
      {pill("effort", "Reasoning effort")}
      {kestrix && (
        <button
          type="button"
          className="zv-pill zv-kestr-toggle"
          aria-pressed={kestrix.on}
          title={kestrixTip(kestrix.on, kestrix.command)}
          onClick={kestrix.toggle}
          onContextMenu={(e) => {
            e.preventDefault();
            kestrix.openSettings();
          }}
        >
          <ShieldCheck size={13} />
          KESTR
        </button>
      )}
      {pill("mode", launch?.policy ?? "")}
    </>
  );
}
