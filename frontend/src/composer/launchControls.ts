// The agent's launch settings as the composer's toolbar shows them: model, effort and mode, the
// choices the pane offers for each, and the pane's restart that applies a pick.

export interface LaunchChoice {
  /** "" is the agent's own default. */
  id: string;
  label: string;
  detail: string;
  disabled: string | null;
}

export type LaunchKey = "model" | "effort" | "mode";

export interface LaunchControls {
  /** The agent's name, for the texts. */
  agent: string;
  model: string | null;
  effort: string | null;
  mode: string | null;
  models: readonly LaunchChoice[];
  efforts: readonly LaunchChoice[];
  modes: readonly LaunchChoice[];
  /** Why a setting cannot be changed for this agent; null when it can. */
  off: Record<LaunchKey, string | null>;
  /** What the current mode lets the agent do. */
  policy: string;
  /** Restarts the agent with the change (asking first while it runs). */
  apply: (changes: Partial<Record<LaunchKey, string | null>>) => Promise<void>;
}

const MAXIMUM = "max";

function labelOf(choices: readonly LaunchChoice[], id: string | null): string | null {
  return id ? (choices.find((c) => c.id === id)?.label ?? id) : null;
}

/** The toolbar's button labels: the current setting, or what the agent's default is called. */
export function launchLabels(launch: LaunchControls): Record<LaunchKey, string> {
  return {
    model: launch.model || "Default model",
    effort: labelOf(launch.efforts, launch.effort) ?? "Auto effort",
    mode: labelOf(launch.modes, launch.mode) ?? "Default mode",
  };
}

/** What the KESTRIX settings say about reasoning effort for this pane's agent. */
export function effortHint(launch: LaunchControls | null): string {
  if (!launch) return "set the effort pill to Maximum before starting.";
  if (launch.off.effort) return `${launch.agent} has no effort setting.`;
  if (launch.effort === MAXIMUM) return "the effort setting is already at Maximum.";
  return "set the effort to Maximum (restarts the agent).";
}
