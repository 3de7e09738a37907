import type { LaunchControls } from "../composer/launchControls";
import type { AgentInfo, ModeId } from "../sessions/types";
import { changeLaunchSettings } from "./agentControls";
import { effortChoices, modelChoices, modeChoices, permissionPolicy } from "../sessions/launchVocabulary";
import type { PaneTerminal } from "./paneTerminal";

// The pane's launch settings for the composer's toolbar: the same choices the palette's pickers
// offer, and the pane's restart to apply one.

export function composerLaunch(pane: PaneTerminal, agent: AgentInfo | undefined): LaunchControls {
  const params = pane.params();
  const name = agent?.name ?? params.agentId ?? "The agent";
  const mode = (params.mode ?? null) as ModeId | null;
  return {
    agent: name,
    model: params.model ?? null,
    effort: params.effort ?? null,
    mode,
    models: modelChoices(agent?.id ?? params.agentId, name),
    efforts: agent ? effortChoices(agent) : [],
    modes: agent ? modeChoices(agent) : [],
    // Until detection has said what the agent takes, nothing is offered that it might refuse.
    off: {
      model: !agent ? "The agent is not detected" : agent.acceptsModel ? null : `${name} has no model flag`,
      effort: !agent ? "The agent is not detected" : agent.effortArgs ? null : `${name} has no reasoning-effort setting`,
      mode: !agent ? "The agent is not detected" : agent.modeArgs ? null : `${name} has no permission modes ZUVO can set`,
    },
    policy: agent ? permissionPolicy(agent, mode) : "",
    apply: (changes) => changeLaunchSettings(pane, changes),
  };
}
